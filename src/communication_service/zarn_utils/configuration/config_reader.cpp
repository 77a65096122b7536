#include "communication_service/zarn_utils/configuration/config_reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

namespace {

// Digits, then optionally "." and digits, then optionally an exponent; one leading sign.
bool IsDecimalNumber(const std::string& text) {
  std::size_t position = 0;
  const auto digits = [&] {
    const std::size_t start = position;
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) ++position;
    return position - start;
  };
  if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
  std::size_t mantissa = digits();
  if (position < text.size() && text[position] == '.') {
    ++position;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
    ++position;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) ++position;
    if (digits() == 0) return false;
  }
  return position == text.size();
}

}  // namespace

ConfigReader::ConfigReader(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<const ConfigParser> parser,
                           std::string section, const std::string& prefix, char separator)
    : logger_("ConfigReader", std::move(loggerRoot)),
      parser_(std::move(parser)),
      section_(std::move(section)),
      separator_(separator),
      prefix_(prefix.empty() ? std::string() : prefix + separator) {}

ConfigReader::ConfigReader(const ConfigReader& parent, const std::string& name)
    : logger_("ConfigReader", parent.GetLoggerRoot()),
      parser_(parent.parser_),
      section_(parent.section_),
      separator_(parent.separator_),
      prefix_(parent.prefix_ + name + parent.separator_) {}

bool ConfigReader::ReadText(const std::string& key, std::string& text, bool required) const {
  const std::string fullKey = prefix_ + key;
  if (parser_->Get(section_, fullKey, text)) return true;
  if (required) logger_.Error("Failed to read key: %s", fullKey.c_str());
  return false;
}

bool ConfigReader::ParseFailed(const std::string& text) const {
  logger_.Error("Failed to parse value: %s", text.c_str());
  return false;
}

bool ConfigReader::GetList(const std::string& key, std::vector<std::string>& output, bool required,
                           char separator) const {
  std::string text;
  if (!ReadText(key, text, required)) return !required;
  std::vector<std::string> items;
  String::Tokenize(text, items, separator);
  output = std::move(items);
  return true;
}

bool ConfigReader::Convert(const std::string& text, std::string& output) { return String::Parse(text, output); }

bool ConfigReader::Convert(const std::string& text, bool& output) { return String::Parse(text, output); }

bool ConfigReader::Convert(const std::string& text, std::uint8_t& output) {
  std::uint16_t wide = 0;
  if (!String::Parse(text, wide) || wide > 0xFF) return false;
  output = static_cast<std::uint8_t>(wide);
  return true;
}

bool ConfigReader::Convert(const std::string& text, std::uint16_t& output) { return String::Parse(text, output); }

bool ConfigReader::Convert(const std::string& text, std::uint32_t& output) { return String::Parse(text, output); }

bool ConfigReader::Convert(const std::string& text, float& output) {
  if (!IsDecimalNumber(text)) return false;
  errno = 0;
  const float value = std::strtof(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) return false;
  output = value;
  return true;
}

bool ConfigReader::Convert(const std::string& text, TimeInterval& output) { return TimeInterval::Parse(text, output); }

bool ConfigReader::Convert(const std::string& text, Path& output) { return Path::Parse(text, output); }

}  // namespace zarn
