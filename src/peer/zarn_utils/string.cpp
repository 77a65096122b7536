#include "peer/zarn_utils/string.h"

#include <cctype>
#include <charconv>

namespace zarn_1_92_2 {

bool String::Parse(const std::string& text, std::uint8_t& output) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  std::uint16_t magnitude = 0;
  // The sign may stand once, before a digit.
  if (negative && (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])))) return false;
  if (!zarn::String::Parse(digits, magnitude) || magnitude > std::numeric_limits<std::uint8_t>::max()) return false;
  const auto value = static_cast<std::uint8_t>(magnitude);
  output = negative ? static_cast<std::uint8_t>(0u - value) : value;
  return true;
}

bool String::Parse(const std::string& text, float& output) {
  std::size_t start = 0;
  // from_chars reads a leading minus but not a plus.
  if (!text.empty() && text[0] == '+') {
    if (text.size() == 1 || text[1] == '+' || text[1] == '-') return false;
    start = 1;
  }
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  if (first == last) return false;
  float value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return false;
  output = value;
  return true;
}

}  // namespace zarn_1_92_2
