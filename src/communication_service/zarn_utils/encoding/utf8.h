#pragma once
// UTF-8 checks for texts that come from outside (log messages, paths).
//
//   std::string safe = zarn::Utf8::ReplaceInvalid(message);   // ill-formed parts become U+FFFD

#include <string>

namespace zarn {

class Utf8 {
public:
  // Well-formed: no overlong forms, no surrogates, nothing above U+10FFFF.
  static bool IsValid(const std::string& text);
  // Each ill-formed sequence becomes one U+FFFD; a sequence cut off by the end ends the copy.
  static std::string ReplaceInvalid(const std::string& text);
};

}  // namespace zarn
