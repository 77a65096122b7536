#pragma once
// The text toolbox of the communication service: bounded printf-style formatting, trimming,
// tokens and lists, typed parsing, masking of secrets, and a shared replaceable text.
//
//   std::string line = zarn::String::Format("user %s has %d games", name.c_str(), count);
//   std::vector<std::string> items;
//   zarn::String::ParseList(" a, ,b,", items, ',');                  // {"a", "b"}
//   uint16_t port = 0;
//   if (!zarn::String::Parse(text, port)) { ... }
//   logger.Info("token %s", zarn::String::CoverSensitiveData(token, 4).c_str());
//
// Formatted texts are cut at 4095 characters so that no log line or message grows without
// bound; the formatting itself uses a stack buffer, not the heap.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

namespace zarn {

class TimeInterval;
class Path;

class String {
public:
  // The one white-space set used by every trim of the library.
  static const char* const WHITE_CHARS;

  // A separator is any character of the text it was built with.
  class SimpleSeparatorFinder {
  public:
    explicit SimpleSeparatorFinder(std::string separators) : separators_(std::move(separators)) {}
    // Position of the first separator at or after `start`, or npos.
    std::size_t Find(const std::string& text, std::size_t start) const;

  private:
    std::string separators_;
  };

  // Empty on a formatter error; otherwise at most 4095 characters.
  static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // False and `output` unchanged on a formatter error.
  static bool VFormat(std::string& output, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // Formats into `buffer` (always terminated); returns the length written, at most size - 1,
  // or the formatter's negative result.
  static std::int32_t VFormat(char* buffer, std::size_t size, const char* format, va_list args)
      __attribute__((format(printf, 3, 0)));

  static std::string TrimLeft(const std::string& text, const std::string& characters = WHITE_CHARS);
  static std::string TrimRight(const std::string& text, const std::string& characters = WHITE_CHARS);
  static std::string Trim(const std::string& text, const std::string& characters = WHITE_CHARS);
  // Classic locale: only the 26 ASCII letters change.
  static std::string ToUpper(const std::string& text);
  static std::string ToLower(const std::string& text);
  // Trimmed, carriage returns removed, line feeds turned into blanks.
  static std::string ToSingleLine(const std::string& text);
  static std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);

  // The trimmed piece from `start` to the next separator; returns the position after the
  // separator, or npos when the piece ran to the end of the text.
  static std::size_t ReadNextToken(const std::string& text, std::string& token, std::size_t start, char separator);
  static std::size_t ReadNextToken(const std::string& text, std::string& token, std::size_t start,
                                   const SimpleSeparatorFinder& finder);

  // Appends every non-empty trimmed token to `container`.
  template <typename Container>
  static bool Tokenize(const std::string& text, Container& container, char separator);
  // Replaces `container` with the tokens of `text`.
  template <typename Container>
  static bool ParseList(const std::string& text, Container& container, char separator);
  template <typename Container>
  static std::string Join(const Container& container, const std::string& separator);

  // True on success; `output` is unchanged on failure.
  static bool Parse(const std::string& text, std::string& output);
  // "1", "true", "yes", "on" / "0", "false", "no", "off", in any letter case.
  static bool Parse(const std::string& text, bool& output);
  // Decimal with one optional sign; for unsigned types "-n" wraps, so "-1" is the largest value.
  static bool Parse(const std::string& text, std::int32_t& output);
  static bool Parse(const std::string& text, std::uint32_t& output);
  static bool Parse(const std::string& text, std::uint16_t& output);
  // Defined beside the types they read.
  static bool Parse(const std::string& text, TimeInterval& output);
  static bool Parse(const std::string& text, Path& output);

  // "(" + up to min(count, length / 2) leading characters + "..., " + length + " chars)".
  // Secrets are always logged in this form; there is no switch that shows them.
  static std::string CoverSensitiveData(const std::string& text, std::size_t count);

private:
  template <typename Element>
  static std::string ElementText(const Element& element);
};

class IStringProvider {
public:
  virtual ~IStringProvider() = default;
  virtual std::string Get() const = 0;
};

// One text that its owner may replace while logging threads read it.
class ZarnStringProvider : public IStringProvider {
public:
  explicit ZarnStringProvider(std::string text) : text_(std::move(text)) {}
  std::string Get() const override;
  void Set(std::string text);

private:
  mutable std::mutex mutex_;
  std::string text_;
};

template <typename Container>
bool String::Tokenize(const std::string& text, Container& container, char separator) {
  std::size_t position = 0;
  while (position != std::string::npos) {
    std::string token;
    position = ReadNextToken(text, token, position, separator);
    if (!token.empty()) container.push_back(std::move(token));
  }
  return true;
}

template <typename Container>
bool String::ParseList(const std::string& text, Container& container, char separator) {
  Container tokens;
  Tokenize(text, tokens, separator);
  container = std::move(tokens);
  return true;
}

template <typename Element>
std::string String::ElementText(const Element& element) {
  if constexpr (std::is_convertible_v<const Element&, std::string>) {
    return std::string(element);
  } else if constexpr (requires { element.ToString(); }) {
    return element.ToString();
  } else if constexpr (requires { element->ToString(); }) {
    return element->ToString();
  } else {
    std::ostringstream stream;
    stream << element;
    return stream.str();
  }
}

template <typename Container>
std::string String::Join(const Container& container, const std::string& separator) {
  std::string joined;
  bool first = true;
  for (const auto& element : container) {
    if (!first) joined += separator;
    joined += ElementText(element);
    first = false;
  }
  return joined;
}

}  // namespace zarn
