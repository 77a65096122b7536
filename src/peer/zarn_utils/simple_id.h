#pragma once
// Typed 64-bit identifiers of the peer library (one type per kind, 0 meaning none), the
// communication service's; a sign-in session is a `SessionID`, printed as decimal text.
//
//   zarn_1_92_2::SessionID session;
//   if (zarn_1_92_2::SessionID::Parse("1234", session)) header = session.ToString();

#include "communication_service/zarn_utils/simple_id.h"

namespace zarn_1_92_2 {

using zarn::SessionID;
template <typename Tag>
using SimpleID = zarn::SimpleID<Tag>;

}  // namespace zarn_1_92_2
