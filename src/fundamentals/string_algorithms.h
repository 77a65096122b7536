#pragma once
// Text operations shared by every component: case mapping and case-insensitive matching,
// byte-exact search and replace, trimming, splitting and joining, conversions between the
// string kinds (UTF-8 `std::string`, UTF-32 `std::wstring`, UTF-16 `QString`), hexadecimal and
// Base64 forms, quoting, random letters, and `obfuscate`, which masks credentials for logs.
//
//   using namespace tavrel::fundamentals;
//   string_algorithms::startsWith("Setup.EXE", "setup");             // true, case ignored
//   string_algorithms::split("a,,b", ',', false);                     // {"a", "b"}
//   Logger::Info("token {}", string_algorithms::obfuscate(token));    // "abcd...wxyz"
//
// Case mapping follows the Unicode rules of the process's default locale, fixed before `main`;
// searches, replacements, lengths and positions work on bytes. Conversions that fail throw
// `StringError`.

#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fundamentals/string_error.h"

class QString;
class QStringList;

namespace Poco::JSON {
class Object;
class Array;
}  // namespace Poco::JSON

namespace tavrel::fundamentals::string_algorithms {

// Case and matching.
std::string toLower(std::string_view text);
std::string toLower(const char* text);
QString toLower(const QString& text);
std::string toUpper(std::string_view text);
std::string toUpper(const char* text);
QString toUpper(const QString& text);

// False at once when the lengths differ (bytes, or code points for wide text).
bool matchCaseInsensitive(std::string_view first, std::string_view second);
bool matchCaseInsensitive(const std::wstring& first, const std::wstring& second);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// Byte-exact: letter case counts.
bool contains(std::string_view text, std::string_view part);

// Search and replace, byte-exact and in place; each returns whether something was replaced.
// An empty searched part is found at the front by `replace` and at the end by `replaceLast`;
// `replaceAll` never searches inserted text again and does nothing for an empty searched part.
bool replace(std::string& text, std::string_view searched, std::string_view replacement);
bool replaceLast(std::string& text, std::string_view searched, std::string_view replacement);
bool replaceAll(std::string& text, std::string_view searched, std::string_view replacement);

// White space is that of the "C" locale; bytes of 128 and above never are.
std::string ltrim(std::string_view text);
std::string rtrim(std::string_view text);
std::string trim(std::string_view text);

// Every byte of `delimiters` cuts the text on its own. Without `keepEmpty`, empty parts are
// dropped.
std::vector<std::string> split(std::string_view text, std::string_view delimiters, bool keepEmpty);
std::vector<std::string> split(std::string_view text, char delimiter, bool keepEmpty);

template <typename Iterator>
std::string join(Iterator begin, Iterator end, std::string_view separator) {
  std::string result;
  for (Iterator current = begin; current != end; ++current) {
    if (current != begin) {
      result.append(separator);
    }
    result.append(*current);
  }
  return result;
}

std::string join(const std::vector<std::string>& texts, std::string_view separator);

// Text forms of values. Other components add specialisations or overloads for their types.
template <typename T>
std::string toString(const T& value);

template <>
std::string toString<std::string>(const std::string& value);
template <>
std::string toString<bool>(const bool& value);
// The elements joined with single spaces.
template <>
std::string toString<std::vector<std::string>>(const std::vector<std::string>& value);
// The native thread handle as a pointer value, "0x..." in hexadecimal.
template <>
std::string toString<std::thread::id>(const std::thread::id& value);
// The wall-clock time of the point in `ctime` form, local time, without the line feed.
template <>
std::string toString<std::chrono::steady_clock::time_point>(const std::chrono::steady_clock::time_point& value);
// The same for a system-clock time in whole seconds.
template <>
std::string toString<std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>>(
    const std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds>& value);
// Compact JSON: no spaces or line breaks added.
template <>
std::string toString<Poco::JSON::Object>(const Poco::JSON::Object& value);
template <>
std::string toString<Poco::JSON::Array>(const Poco::JSON::Array& value);
// UTF-8 of UTF-32 text.
template <>
std::string toString<std::wstring>(const std::wstring& value);
template <>
std::string toString<const wchar_t*>(const wchar_t* const& value);
template <>
std::string toString<wchar_t*>(wchar_t* const& value);

// Conversions between the string kinds.
QString toQString(std::string_view text);
QString toQString(const std::wstring& text);
std::wstring toWString(std::string_view text);
std::wstring toWString(std::wstring_view text);
// A zero-filled copy of length + 1 bytes, holding the text up to its first NUL byte.
std::unique_ptr<char[]> toCString(std::string_view text);

std::string doubleQuote(std::string_view text);
std::string singleQuote(std::string_view text);
// JSON string escapes of `text` without the surrounding quotes: quote, backslash and control
// characters; bytes of 128 and above pass unchanged.
std::string escapeJson(std::string_view text);

// Repairs text that was UTF-8 decoded as the local 8-bit encoding.
void fixDoubleEncoding(QString& text);
void fixDoubleEncoding(QStringList& texts);

// Longer texts become their first (maximum - suffix length) bytes and the suffix, so the result
// has exactly `maximumLength` bytes.
std::string truncate(std::string_view text, std::size_t maximumLength, std::string_view suffix);

// Lower-case hexadecimal without prefix or leading zeros; the text form writes each byte as
// "0x.." separated by single spaces.
std::string toHex(std::int16_t value);
std::string toHex(char byte);
std::string toHex(std::string_view bytes);

// Standard alphabet, padded. Decoding skips characters outside the alphabet and never fails.
std::string toBase64(std::string_view bytes);
std::string fromBase64(std::string_view text);

// The masked form of a credential: at most a few bytes at each end around "...", never more than
// half the text, at most 32 bytes at each end.
std::string obfuscate(std::string text);

// `count` upper-case ASCII letters drawn uniformly; a count of 0 throws `TracedError`.
std::string randomCharacters(std::uint8_t count);

}  // namespace tavrel::fundamentals::string_algorithms
