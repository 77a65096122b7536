#pragma once
// The language the client speaks when the user has chosen none: English (United States).
//
//   const auto& code = fundamentals::language::defaultClientLanguage.code();   // "en-US"

#include "fundamentals/language.h"

namespace tavrel::fundamentals::language {

extern const Language defaultClientLanguage;

}  // namespace tavrel::fundamentals::language
