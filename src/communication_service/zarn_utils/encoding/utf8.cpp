#include "communication_service/zarn_utils/encoding/utf8.h"

#include <iterator>

#include <utf8.h>

namespace zarn {

bool Utf8::IsValid(const std::string& text) { return utf8::is_valid(text.begin(), text.end()); }

std::string Utf8::ReplaceInvalid(const std::string& text) {
  std::string repaired;
  repaired.reserve(text.size());
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired), 0xFFFD);
  return repaired;
}

}  // namespace zarn
