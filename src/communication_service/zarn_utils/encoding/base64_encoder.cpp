#include "communication_service/zarn_utils/encoding/base64_encoder.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An "=" that is not trailing counts as 0.
int Base64Value(char character) {
  if (character >= 'A' && character <= 'Z') return character - 'A';
  if (character >= 'a' && character <= 'z') return character - 'a' + 26;
  if (character >= '0' && character <= '9') return character - '0' + 52;
  if (character == '+') return 62;
  if (character == '/') return 63;
  if (character == '=') return 0;
  return -1;
}

// Decodes what is left after the trailing "=" were removed.
bool DecodeUnpadded(const std::string& text, std::string& output) {
  if (text.empty()) return true;
  output.clear();
  output.reserve(text.size() * 3 / 4);
  std::size_t index = 0;
  for (; index + 4 <= text.size(); index += 4) {
    unsigned int group = 0;
    for (std::size_t offset = 0; offset < 4; ++offset) {
      const int value = Base64Value(text[index + offset]);
      if (value < 0) return false;
      group = (group << 6) | static_cast<unsigned int>(value);
    }
    output += static_cast<char>(group >> 16);
    output += static_cast<char>(group >> 8);
    output += static_cast<char>(group);
  }
  const std::size_t rest = text.size() - index;
  if (rest == 1) return false;
  if (rest == 0) return true;
  unsigned int group = 0;
  for (std::size_t offset = 0; offset < rest; ++offset) {
    const int value = Base64Value(text[index + offset]);
    if (value < 0) return false;
    group = (group << 6) | static_cast<unsigned int>(value);
  }
  group <<= 6 * (4 - rest);
  output += static_cast<char>(group >> 16);
  if (rest == 3) output += static_cast<char>(group >> 8);
  return true;
}

std::string WithoutTrailingPadding(const std::string& text) {
  const auto end = text.find_last_not_of('=');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::string Base64Encoder::Encode(const std::string& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  for (; index + 3 <= bytes.size(); index += 3) {
    const unsigned int group = static_cast<unsigned char>(bytes[index]) << 16 |
                               static_cast<unsigned char>(bytes[index + 1]) << 8 |
                               static_cast<unsigned char>(bytes[index + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kBase64Alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - index;
  if (rest > 0) {
    unsigned int group = static_cast<unsigned char>(bytes[index]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[index + 1]) << 8;
    text += kBase64Alphabet[(group >> 18) & 0x3F];
    text += kBase64Alphabet[(group >> 12) & 0x3F];
    text += rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

bool Base64Encoder::Decode(const std::string& text, std::string& output) {
  return DecodeUnpadded(WithoutTrailingPadding(text), output);
}

std::string UrlSafeBase64Encoder::Encode(const std::string& bytes) {
  std::string text = WithoutTrailingPadding(Base64Encoder::Encode(bytes));
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

bool UrlSafeBase64Encoder::Decode(const std::string& text, std::string& output) {
  output.clear();
  std::string standard = text;
  std::replace(standard.begin(), standard.end(), '_', '/');
  std::replace(standard.begin(), standard.end(), '-', '+');
  return DecodeUnpadded(WithoutTrailingPadding(standard), output);
}

}  // namespace zarn
