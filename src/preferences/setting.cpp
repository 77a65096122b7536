#include "preferences/setting.h"

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"
#include "service_library/logger.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tavrel::preferences::internals {

using service_library::Logger;

std::string settingValueText(bool value) { return value ? "true" : "false"; }
std::string settingValueText(std::uint8_t value) { return std::to_string(static_cast<unsigned>(value)); }
std::string settingValueText(std::int32_t value) { return std::to_string(value); }
std::string settingValueText(std::uint32_t value) { return std::to_string(value); }
std::string settingValueText(std::int64_t value) { return std::to_string(value); }
std::string settingValueText(std::uint64_t value) { return std::to_string(value); }
std::string settingValueText(const std::string& value) { return value; }

std::string settingValueText(const std::vector<std::string>& value) {
  std::vector<std::string> quoted;
  quoted.reserve(value.size());
  for (const auto& element : value) quoted.push_back("\"" + element + "\"");
  return "[" + fmt::format("{}", fmt::join(quoted, ", ")) + "]";
}

void logSettingWrite(const std::string& key, const fundamentals::Optional<std::string>& oldText,
                     const std::string& newText) {
  const bool sensitive = logging::obfuscation::isSensitiveProperty(key);
  const auto shown = [sensitive](const std::string& text) {
    return sensitive ? fundamentals::string_algorithms::obfuscate(text) : text;
  };
  if (!oldText) {
    Logger::Info("Setting value of setting {} to '{}'", key, shown(newText));
  } else {
    Logger::Info("Changing value of setting {} from '{}' to '{}'", key, shown(*oldText), shown(newText));
  }
}

void throwMissingZarnDefault(const std::string& key) {
  throw error_handling::TracedError(
      fmt::format("Missing default ZARN installation source value for setting with key '{}'.", key));
}

}  // namespace tavrel::preferences::internals
