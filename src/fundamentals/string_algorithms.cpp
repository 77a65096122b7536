#include "fundamentals/string_algorithms.h"

#include "fundamentals/random_seed.h"

#include <pthread.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <sstream>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/UnicodeConverter.h>
#include <fmt/format.h>
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals::string_algorithms {

namespace {

// The locale is fixed from the process's default before `main`; function-local so that other
// static initialisers may use the case mapping safely.
const QLocale& caseMappingLocale() {
  static const QLocale locale;
  return locale;
}

[[maybe_unused]] const QLocale& caseMappingLocaleAtStart = caseMappingLocale();

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string toStdString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUcs4(const std::wstring& text) {
  const std::u32string codePoints(text.begin(), text.end());
  return QString::fromUcs4(codePoints.data(), static_cast<int>(codePoints.size()));
}

bool isCLocaleSpace(char byte) {
  switch (byte) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return true;
    default:
      return false;
  }
}

std::size_t obfuscationKeptBytes(std::size_t length) {
  if (length < 4) return 0;
  if (length < 8) return 2;
  if (length < 16) return 4;
  if (length < 32) return 8;
  if (length < 64) return 16;
  if (length < 128) return 32;
  return 64;
}

std::string wideToNarrow(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  try {
    std::string result;
    Poco::UnicodeConverter::convert(text, result);
    return result;
  } catch (const std::exception& error) {
    throw StringError("Failed to convert wide string to a narrow string. Cannot display wide string.", error);
  }
}

template <typename Json>
std::string compactJson(const Json& json) {
  std::ostringstream stream;
  json.stringify(stream, 0, -1);
  return stream.str();
}

}  // namespace

std::string toLower(std::string_view text) { return toStdString(toLower(fromUtf8(text))); }

std::string toLower(const char* text) { return toLower(std::string_view(text)); }

QString toLower(const QString& text) { return caseMappingLocale().toLower(text); }

std::string toUpper(std::string_view text) { return toStdString(toUpper(fromUtf8(text))); }

std::string toUpper(const char* text) { return toUpper(std::string_view(text)); }

QString toUpper(const QString& text) { return caseMappingLocale().toUpper(text); }

bool matchCaseInsensitive(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) {
    return false;
  }
  return toLower(fromUtf8(first)) == toLower(fromUtf8(second));
}

bool matchCaseInsensitive(const std::wstring& first, const std::wstring& second) {
  if (first.size() != second.size()) {
    return false;
  }
  return toLower(fromUcs4(first)) == toLower(fromUcs4(second));
}

bool startsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  return matchCaseInsensitive(text.substr(0, prefix.size()), prefix);
}

bool endsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) {
    return false;
  }
  return matchCaseInsensitive(text.substr(text.size() - suffix.size()), suffix);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool replace(std::string& text, std::string_view searched, std::string_view replacement) {
  const auto position = text.find(searched);
  if (position == std::string::npos) {
    return false;
  }
  text.replace(position, searched.size(), replacement);
  return true;
}

bool replaceLast(std::string& text, std::string_view searched, std::string_view replacement) {
  const auto position = text.rfind(searched);
  if (position == std::string::npos) {
    return false;
  }
  text.replace(position, searched.size(), replacement);
  return true;
}

bool replaceAll(std::string& text, std::string_view searched, std::string_view replacement) {
  if (searched.empty()) {
    return false;
  }
  bool replaced = false;
  std::size_t position = 0;
  while ((position = text.find(searched, position)) != std::string::npos) {
    text.replace(position, searched.size(), replacement);
    position += replacement.size();
    replaced = true;
  }
  return replaced;
}

std::string ltrim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && isCLocaleSpace(text[begin])) {
    ++begin;
  }
  return std::string(text.substr(begin));
}

std::string rtrim(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isCLocaleSpace(text[end - 1])) {
    --end;
  }
  return std::string(text.substr(0, end));
}

std::string trim(std::string_view text) { return ltrim(rtrim(text)); }

std::vector<std::string> split(std::string_view text, std::string_view delimiters, bool keepEmpty) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  std::size_t position = text.find_first_of(delimiters, start);
  while (position != std::string_view::npos) {
    if (keepEmpty || position != start) {
      parts.emplace_back(text.substr(start, position - start));
    }
    start = position + 1;
    position = text.find_first_of(delimiters, start);
  }
  if (keepEmpty || start < text.size()) {
    parts.emplace_back(text.substr(start));
  }
  return parts;
}

std::vector<std::string> split(std::string_view text, char delimiter, bool keepEmpty) {
  return split(text, std::string_view(&delimiter, 1), keepEmpty);
}

std::string join(const std::vector<std::string>& texts, std::string_view separator) {
  return join(texts.begin(), texts.end(), separator);
}

template <>
std::string toString<std::string>(const std::string& value) {
  return value;
}

template <>
std::string toString<bool>(const bool& value) {
  return value ? "true" : "false";
}

template <>
std::string toString<std::vector<std::string>>(const std::vector<std::string>& value) {
  return join(value, " ");
}

template <>
std::string toString<std::thread::id>(const std::thread::id& value) {
  // The standard library keeps the native handle as the identifier's only member.
  static_assert(sizeof(std::thread::id) == sizeof(pthread_t));
  pthread_t handle{};
  std::memcpy(&handle, &value, sizeof(handle));
  return fmt::format("{}", reinterpret_cast<const void*>(handle));
}

namespace {

// `ctime` of the time without its line feed; empty when the time cannot be shown.
std::string ctimeText(std::time_t seconds) {
  char buffer[64] = {};
  if (ctime_r(&seconds, buffer) == nullptr) {
    return {};
  }
  std::string text(buffer);
  if (!text.empty()) {
    text.pop_back();
  }
  return text;
}

}  // namespace

template <>
std::string toString<std::chrono::steady_clock::time_point>(const std::chrono::steady_clock::time_point& value) {
  const auto systemNow = std::chrono::system_clock::now().time_since_epoch();
  const auto steadyNow = std::chrono::steady_clock::now().time_since_epoch();
  const auto wallTime =
      std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch() + (systemNow - steadyNow));
  return ctimeText(static_cast<std::time_t>(wallTime.count() / 1000000000));
}

template <>
std::string toString<std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>>(
    const std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>& value) {
  return ctimeText(static_cast<std::time_t>(value.time_since_epoch().count()));
}

template <>
std::string toString<Poco::JSON::Object>(const Poco::JSON::Object& value) {
  return compactJson(value);
}

template <>
std::string toString<Poco::JSON::Array>(const Poco::JSON::Array& value) {
  return compactJson(value);
}

template <>
std::string toString<std::wstring>(const std::wstring& value) {
  return wideToNarrow(value);
}

template <>
std::string toString<const wchar_t*>(const wchar_t* const& value) {
  return value == nullptr ? std::string() : wideToNarrow(value);
}

template <>
std::string toString<wchar_t*>(wchar_t* const& value) {
  return value == nullptr ? std::string() : wideToNarrow(value);
}

QString toQString(std::string_view text) { return fromUtf8(text); }

QString toQString(const std::wstring& text) { return fromUcs4(text); }

std::wstring toWString(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const std::string narrow(text);
  try {
    std::wstring result;
    Poco::UnicodeConverter::convert(narrow, result);
    return result;
  } catch (const std::exception& error) {
    throw StringError(narrow, error);
  }
}

std::wstring toWString(std::wstring_view text) { return std::wstring(text); }

std::unique_ptr<char[]> toCString(std::string_view text) {
  auto result = std::make_unique<char[]>(text.size() + 1);
  const auto end = text.find('\0');
  const auto copied = end == std::string_view::npos ? text.size() : end;
  std::memcpy(result.get(), text.data(), copied);
  return result;
}

std::string doubleQuote(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.append(1, '"').append(text).append(1, '"');
  return result;
}

std::string singleQuote(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  result.append(1, '\'').append(text).append(1, '\'');
  return result;
}

std::string escapeJson(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char character : text) {
    switch (character) {
      case '\\':
        escaped += "\\\\";
        break;
      case '"':
        escaped += "\\\"";
        break;
      case '\b':
        escaped += "\\b";
        break;
      case '\f':
        escaped += "\\f";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(character) < 0x20) {
          escaped += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(character)));
        } else {
          escaped += character;
        }
    }
  }
  return escaped;
}

void fixDoubleEncoding(QString& text) { text = QString::fromUtf8(text.toLocal8Bit()); }

void fixDoubleEncoding(QStringList& texts) {
  for (QString& text : texts) {
    fixDoubleEncoding(text);
  }
}

std::string truncate(std::string_view text, std::size_t maximumLength, std::string_view suffix) {
  if (text.size() <= maximumLength) {
    return std::string(text);
  }
  if (maximumLength < suffix.size()) {
    return std::string(suffix.substr(0, maximumLength));
  }
  std::string result(text.substr(0, maximumLength - suffix.size()));
  result.append(suffix);
  return result;
}

std::string toHex(std::int16_t value) { return fmt::format("{:x}", static_cast<std::uint16_t>(value)); }

std::string toHex(char byte) { return fmt::format("{:x}", static_cast<unsigned char>(byte)); }

std::string toHex(std::string_view bytes) {
  std::string result;
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    if (index != 0) {
      result.push_back(' ');
    }
    result.append("0x").append(toHex(bytes[index]));
  }
  return result;
}

std::string toBase64(std::string_view bytes) {
  const QByteArray encoded = QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())).toBase64();
  return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

std::string fromBase64(std::string_view text) {
  const QByteArray decoded =
      QByteArray::fromBase64(QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
  return std::string(decoded.constData(), static_cast<std::size_t>(decoded.size()));
}

std::string obfuscate(std::string text) {
  const std::size_t length = text.size();
  const std::size_t kept = obfuscationKeptBytes(length);
  text.replace(kept / 2, length - kept, "...");
  return text;
}

std::string randomCharacters(std::uint8_t count) {
  if (count == 0) {
    throw error_handling::TracedError("Cannot generate zero random characters.");
  }
  std::mt19937 generator(static_cast<std::uint32_t>(drawRandomSeed()));
  std::uniform_int_distribution<int> letters('A', 'Z');
  std::string result;
  result.reserve(count);
  for (std::uint8_t index = 0; index < count; ++index) {
    result.push_back(static_cast<char>(letters(generator)));
  }
  return result;
}

}  // namespace tavrel::fundamentals::string_algorithms
