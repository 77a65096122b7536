#pragma once
// The text toolbox of the peer library: the communication service's `String` (bounded
// formatting, trimming, tokens, lists, masking of secrets) with what the peer reads and prints
// beyond it: 8-bit and floating-point parsing, tokens written through an insert iterator, and
// `ToString` of any printable value.
//
//   std::vector<std::string> names;
//   zarn_1_92_2::String::Tokenize("a, ,b", std::back_inserter(names), ',');   // {"a", "b"}
//   float ratio = 0;
//   zarn_1_92_2::String::Parse("1.5e2", ratio);                                // 150
//   std::string id = zarn_1_92_2::String::ToString(std::uint64_t{42});        // "42"
//   logger.Info("token %s", zarn_1_92_2::String::CoverSensitiveData(token, 4).c_str());
//
// `Parse` members consume the whole text, trim nothing and leave the output unchanged on
// failure.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "communication_service/zarn_utils/encoding/utf8.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn_1_92_2 {

class Path;

using zarn::IStringProvider;
using zarn::NativePath;
using zarn::Utf8;
using zarn::ZarnStringProvider;

class String : public zarn::String {
public:
  using zarn::String::Parse;
  // One optional sign and decimal digits; "-n" wraps, so "-1" gives 255.
  static bool Parse(const std::string& text, std::uint8_t& output);
  // Decimal or exponent notation, "nan", "inf" and "infinity" in any case with an optional sign.
  static bool Parse(const std::string& text, float& output);
  // Never fails: bytes that are not UTF-8 are left out of the path.
  static bool Parse(const std::string& text, Path& output);

  // Inserts every non-empty trimmed token through `output`.
  template <typename OutputIterator>
  static bool Tokenize(const std::string& text, OutputIterator output, char separator) {
    return Tokenize(text, output, SimpleSeparatorFinder(std::string(1, separator)));
  }
  template <typename OutputIterator>
  static bool Tokenize(const std::string& text, OutputIterator output, const SimpleSeparatorFinder& finder);

  // Decimal digits for integers, 17 significant digits for a double, "nan" or "inf" (signed)
  // for values that are not finite, and the stream form of anything else; empty when the
  // value cannot be written.
  template <typename T>
  static std::string ToString(const T& value);
};

template <typename OutputIterator>
bool String::Tokenize(const std::string& text, OutputIterator output, const SimpleSeparatorFinder& finder) {
  std::size_t position = 0;
  while (position != std::string::npos) {
    std::string token;
    position = ReadNextToken(text, token, position, finder);
    if (!token.empty()) *output++ = std::move(token);
  }
  return true;
}

template <typename T>
std::string String::ToString(const T& value) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%.*g", std::numeric_limits<T>::max_digits10, static_cast<double>(value));
    return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
  } else {
    std::ostringstream stream;
    stream << value;
    return stream ? stream.str() : std::string();
  }
}

}  // namespace zarn_1_92_2
