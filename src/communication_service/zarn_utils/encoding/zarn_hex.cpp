#include "communication_service/zarn_utils/encoding/zarn_hex.h"

#include <iterator>

namespace zarn {

std::string ZarnHex::Hex(const void* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(length * 2);
  for (std::size_t index = 0; index < length; ++index) {
    text += kDigits[bytes[index] >> 4];
    text += kDigits[bytes[index] & 0x0F];
  }
  return text;
}

std::string ZarnHex::UnHex(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  if (!UnHex(text, std::back_inserter(bytes))) return {};
  return bytes;
}

int ZarnHex::DecodeOne(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

}  // namespace zarn
