#include "communication_service/zarn_utils/string.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <locale>

namespace zarn {

namespace {

constexpr std::size_t kFormatBufferSize = 4096;

// The magnitude after an optional sign, or false when the text is not a plain decimal.
bool ReadSignedDecimal(const std::string& text, bool& negative, std::uint64_t& magnitude) {
  std::size_t position = 0;
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    position = 1;
  }
  if (position == text.size()) return false;
  std::uint64_t value = 0;
  for (; position < text.size(); ++position) {
    const char digit = text[position];
    if (digit < '0' || digit > '9') return false;
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  magnitude = value;
  return true;
}

template <typename Unsigned>
bool ParseUnsigned(const std::string& text, Unsigned& output) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ReadSignedDecimal(text, negative, magnitude)) return false;
  if (magnitude > std::numeric_limits<Unsigned>::max()) return false;
  const auto value = static_cast<Unsigned>(magnitude);
  output = negative ? static_cast<Unsigned>(Unsigned{0} - value) : value;
  return true;
}

}  // namespace

const char* const String::WHITE_CHARS = " \t\n\f\r";

std::size_t String::SimpleSeparatorFinder::Find(const std::string& text, std::size_t start) const {
  return text.find_first_of(separators_, start);
}

std::string String::Format(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  const std::int32_t length = VFormat(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool String::VFormat(std::string& output, const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  const std::int32_t length = VFormat(buffer, sizeof buffer, format, args);
  if (length < 0) return false;
  output.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

std::int32_t String::VFormat(char* buffer, std::size_t size, const char* format, va_list args) {
  const int length = std::vsnprintf(buffer, size, format, args);
  if (length < 0) return length;
  const auto limit = static_cast<std::int64_t>(size) - 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(length, limit));
}

std::string String::TrimLeft(const std::string& text, const std::string& characters) {
  if (characters.empty()) return text;
  const auto first = text.find_first_not_of(characters);
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string String::TrimRight(const std::string& text, const std::string& characters) {
  if (characters.empty()) return text;
  const auto last = text.find_last_not_of(characters);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string String::Trim(const std::string& text, const std::string& characters) {
  return TrimLeft(TrimRight(text, characters), characters);
}

std::string String::ToUpper(const std::string& text) {
  std::string result = text;
  const std::locale locale;
  for (auto& character : result) character = std::toupper(character, locale);
  return result;
}

std::string String::ToLower(const std::string& text) {
  std::string result = text;
  const std::locale locale;
  for (auto& character : result) character = std::tolower(character, locale);
  return result;
}

std::string String::ToSingleLine(const std::string& text) {
  std::string result = Trim(text);
  std::erase(result, '\r');
  std::replace(result.begin(), result.end(), '\n', ' ');
  return result;
}

std::string String::ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
  if (search.empty()) return text;
  std::string result;
  std::size_t from = 0;
  for (auto found = text.find(search); found != std::string::npos; found = text.find(search, from)) {
    result.append(text, from, found - from);
    result += replacement;
    from = found + search.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

std::size_t String::ReadNextToken(const std::string& text, std::string& token, std::size_t start, char separator) {
  return ReadNextToken(text, token, start, SimpleSeparatorFinder(std::string(1, separator)));
}

std::size_t String::ReadNextToken(const std::string& text, std::string& token, std::size_t start,
                                  const SimpleSeparatorFinder& finder) {
  if (start >= text.size()) {
    token.clear();
    return std::string::npos;
  }
  const auto separator = finder.Find(text, start);
  if (separator == std::string::npos) {
    token = Trim(text.substr(start));
    return std::string::npos;
  }
  token = Trim(text.substr(start, separator - start));
  return separator + 1;
}

bool String::Parse(const std::string& text, std::string& output) {
  output = text;
  return true;
}

bool String::Parse(const std::string& text, bool& output) {
  const auto lower = ToLower(text);
  if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") {
    output = true;
    return true;
  }
  if (lower == "0" || lower == "false" || lower == "no" || lower == "off") {
    output = false;
    return true;
  }
  return false;
}

bool String::Parse(const std::string& text, std::int32_t& output) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (!ReadSignedDecimal(text, negative, magnitude)) return false;
  const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (magnitude > largest + (negative ? 1 : 0)) return false;
  output = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
  return true;
}

bool String::Parse(const std::string& text, std::uint32_t& output) { return ParseUnsigned(text, output); }

bool String::Parse(const std::string& text, std::uint16_t& output) { return ParseUnsigned(text, output); }

std::string String::CoverSensitiveData(const std::string& text, std::size_t count) {
  const std::size_t shown = std::min(count, text.size() / 2);
  std::string covered = "(";
  if (shown >= 1) {
    covered.append(text, 0, shown);
    covered += "..., ";
  }
  covered += std::to_string(text.size());
  covered += " chars)";
  return covered;
}

std::string ZarnStringProvider::Get() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void ZarnStringProvider::Set(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

}  // namespace zarn
