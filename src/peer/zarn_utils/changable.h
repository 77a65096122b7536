#pragma once
// Records that remember whether they changed since they were last stored or sent, the
// communication service's interface.
//
//   if (achievement.IsChanged()) { send(achievement); achievement.Commit(); }

#include "communication_service/zarn_utils/changable.h"

namespace zarn_1_92_2 {

using zarn::IChangable;

}  // namespace zarn_1_92_2
