#pragma once
// INI configuration of the peer library: the communication service's parser (sections, "=" or
// ":" delimiters, continuation lines, base files named in "INHERIT", base cycles and over-long
// lines refused) and token expander, with the peer's typed reader, which converts values with
// the peer's `String::Parse` and takes a list's separator before its required flag.
//
//   auto parser = zarn_1_92_2::ConfigParser::Create(root, "TavrelPeer.ini",
//   zarn_1_92_2::ConfigParser::DEFAULT_SECTION); zarn_1_92_2::ConfigReader top(root, parser,
//   zarn_1_92_2::ConfigParser::DEFAULT_SECTION, "", '.'); zarn_1_92_2::ConfigReader logging(top, "Logging");       //
//   keys "Logging.<key>", any case std::vector<std::string> appenders; if (!logging.GetList("appenders", appenders,
//   ',', true)) { ... } std::optional<zarn_1_92_2::TimeInterval> timeout; logging.Get("timeout", timeout, false); //
//   engaged only when present and valid
//
// Failures are logged ("Failed to read key: %s", "Failed to parse value: %s") and returned as
// false; only a section that no file of the tree has throws `InvalidArgumentError`.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/configuration/special_token_expander.h"
#include "peer/zarn_utils/filesystem/filesystem.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/string.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn_1_92_2 {

using zarn::ConfigParser;
using zarn::SpecialTokenExpander;

class ConfigReader : public zarn::ConfigReader {
public:
  ConfigReader(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<const ConfigParser> parser, std::string section,
               const std::string& prefix, char separator)
      : zarn::ConfigReader(std::move(loggerRoot), std::move(parser), std::move(section), prefix, separator) {}
  // Reads the keys below `prefixPart`, in the same section.
  ConfigReader(const ConfigReader& reader, const std::string& prefixPart) : zarn::ConfigReader(reader, prefixPart) {}

  // Texts, bool, unsigned 8, 16 and 32 bits, float, `TimeInterval` and `Path`, as
  // `String::Parse` reads them. A missing key fails only when required.
  template <typename T>
  bool Get(const std::string& key, T& output, bool required) const {
    return zarn::ConfigReader::Get(key, output, &ParseWithString<T>, required);
  }
  template <typename T>
  bool Get(const std::string& key, std::optional<T>& output, bool required) const {
    return Get(key, output, &ParseWithString<T>, required);
  }
  // Converts with the type's own parse function, a `bool (const std::string&, T&)`.
  template <typename T, typename Converter>
  bool Get(const std::string& key, T& output, Converter&& convert, bool required) const {
    return zarn::ConfigReader::Get(key, output, std::forward<Converter>(convert), required);
  }
  template <typename T, typename Converter>
  bool Get(const std::string& key, std::optional<T>& output, Converter&& convert, bool required) const;
  // The trimmed, non-empty items of the value, replacing the container's contents (a vector or
  // a list of texts).
  template <typename Container>
  bool GetList(const std::string& key, Container& output, char separator, bool required) const;

private:
  template <typename T>
  static bool ParseWithString(const std::string& text, T& value) {
    return String::Parse(text, value);
  }
};

template <typename T, typename Converter>
bool ConfigReader::Get(const std::string& key, std::optional<T>& output, Converter&& convert, bool required) const {
  T value{};
  bool converted = false;
  const auto convertAndNote = [&](const std::string& text, T& into) { return converted = convert(text, into); };
  const bool result = zarn::ConfigReader::Get(key, value, convertAndNote, required);
  if (result && converted) output = std::move(value);
  return result;
}

template <typename Container>
bool ConfigReader::GetList(const std::string& key, Container& output, char separator, bool required) const {
  const auto split = [separator](const std::string& text, Container& items) {
    return String::ParseList(text, items, separator);
  };
  return zarn::ConfigReader::Get(key, output, split, required);
}

}  // namespace zarn_1_92_2
