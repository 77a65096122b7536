#pragma once
// Printable values and values that read themselves from text (a static `Parse`), as the
// configuration readers take them.

#include "communication_service/zarn_utils/parsable.h"
#include "communication_service/zarn_utils/printable.h"

namespace zarn_1_92_2 {

using zarn::IPrintable;
using zarn::Parsable;

}  // namespace zarn_1_92_2
