#pragma once
// Typed reads of one INI section under a key prefix. A sub-reader adds a name to the prefix, so
// a component reads its own keys without knowing where they sit:
//
//   zarn::ConfigReader top(loggerRoot, parser, "DEFAULT", "", '.');
//   zarn::ConfigReader logging(top, "Logging");              // keys "Logging.<key>", any case
//   zarn::TimeInterval every;                                // keeps its default when the key is missing
//   std::vector<std::string> appenders;
//   if (!logging.Get("interval", every, false) || !logging.GetList("appenders", appenders, true, ',')) { ... }
//
// A missing key fails only when required; a value that does not convert fails and leaves the
// output unchanged. Failures are logged at error level, never thrown; only the parser's
// "Unknown section" error passes through.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class ConfigParser;
class ILoggerRoot;
class Path;
class TimeInterval;

class ConfigReader {
public:
  ConfigReader(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<const ConfigParser> parser, std::string section,
               const std::string& prefix, char separator);
  ConfigReader(const ConfigReader& parent, const std::string& name);

  // Texts as stored; truth values "1", "true", "yes", "on" / "0", "false", "no", "off" in any
  // case; `std::uint8_t`, `std::uint16_t`, `std::uint32_t` in decimal within their width; `float`
  // as a decimal or exponent number making up the whole text; `TimeInterval` and `Path` with
  // their own parsers.
  template <typename T>
  bool Get(const std::string& key, T& output, bool required) const {
    return Get(
        key, output, [](const std::string& text, T& value) { return Convert(text, value); }, required);
  }
  // Filled only when the key is present and converts.
  template <typename T>
  bool Get(const std::string& key, std::optional<T>& output, bool required) const;
  // Converts the text with `convert`, a `bool (const std::string&, T&)`.
  template <typename T, typename Converter>
  bool Get(const std::string& key, T& output, Converter&& convert, bool required) const;
  // The trimmed, non-empty items of the text, replacing the vector's contents.
  bool GetList(const std::string& key, std::vector<std::string>& output, bool required, char separator) const;

  const std::shared_ptr<ILoggerRoot>& GetLoggerRoot() const { return logger_.GetLoggerRoot(); }

private:
  // False when the key is missing, which is logged when it is required.
  bool ReadText(const std::string& key, std::string& text, bool required) const;
  bool ParseFailed(const std::string& text) const;

  static bool Convert(const std::string& text, std::string& output);
  static bool Convert(const std::string& text, bool& output);
  static bool Convert(const std::string& text, std::uint8_t& output);
  static bool Convert(const std::string& text, std::uint16_t& output);
  static bool Convert(const std::string& text, std::uint32_t& output);
  static bool Convert(const std::string& text, float& output);
  static bool Convert(const std::string& text, TimeInterval& output);
  static bool Convert(const std::string& text, Path& output);

  ContextLogger logger_;
  std::shared_ptr<const ConfigParser> parser_;
  std::string section_;
  char separator_;
  std::string prefix_;
};

template <typename T, typename Converter>
bool ConfigReader::Get(const std::string& key, T& output, Converter&& convert, bool required) const {
  std::string text;
  if (!ReadText(key, text, required)) return !required;
  T converted = output;
  if (!convert(text, converted)) return ParseFailed(text);
  output = std::move(converted);
  return true;
}

template <typename T>
bool ConfigReader::Get(const std::string& key, std::optional<T>& output, bool required) const {
  std::string text;
  if (!ReadText(key, text, required)) return !required;
  T value{};
  if (!Convert(text, value)) return ParseFailed(text);
  output = std::move(value);
  return true;
}

}  // namespace zarn
