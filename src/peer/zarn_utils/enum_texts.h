#pragma once
// Text forms of enumerations kept as tables indexed by value; a null entry is a value without
// a text. The communication service's lookup.
//
//   constexpr const char* kSortTexts[] = {nullptr, "asc", "desc"};
//   zarn_1_92_2::internals::ParseEnumText(kSortTexts, "desc", sort);   // true, sort == 2
//   zarn_1_92_2::internals::EnumText(kSortTexts, 0);                    // nullptr

#include "communication_service/zarn_utils/enum_texts.h"

namespace zarn_1_92_2::internals {

using zarn::internals::EnumText;
using zarn::internals::ParseEnumText;
using zarn::internals::SerializeEnumText;

}  // namespace zarn_1_92_2::internals
