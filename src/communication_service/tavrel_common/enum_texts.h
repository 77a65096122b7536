#pragma once
// Text forms of enumerations kept as tables indexed by value (the utilities' lookup).

#include "communication_service/zarn_utils/enum_texts.h"

namespace tavrel::common::internals {

using zarn::internals::EnumText;
using zarn::internals::ParseEnumText;
using zarn::internals::SerializeEnumText;

}  // namespace tavrel::common::internals
