#pragma once
// Lower-case hexadecimal text of bytes, and back.
//
//   std::string text = zarn::ZarnHex::Hex(digest.data(), digest.size());   // "0aff..."
//   std::string bytes = zarn::ZarnHex::UnHex("0AFF");                      // both cases read
//
// Decoding fails on an odd length or a character that is not a digit: the text form then
// gives the empty text, the iterator form false.

#include <cstddef>
#include <string>

namespace zarn {

class ZarnHex {
public:
  static std::string Hex(const void* data, std::size_t length);
  static std::string UnHex(const std::string& text);
  // Appends the decoded bytes; bytes decoded before a failure stay appended.
  template <typename OutputIterator>
  static bool UnHex(const std::string& text, OutputIterator output);
  // 0 to 15, or -1 for a character that is not a hexadecimal digit.
  static int DecodeOne(char character);
};

template <typename OutputIterator>
bool ZarnHex::UnHex(const std::string& text, OutputIterator output) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t index = 0; index < text.size(); index += 2) {
    const int high = DecodeOne(text[index]);
    const int low = DecodeOne(text[index + 1]);
    if (high < 0 || low < 0) return false;
    *output++ = static_cast<char>(high * 16 + low);
  }
  return true;
}

}  // namespace zarn
