#include "communication_service/zarn_utils/logging/log_level.h"

#include <ostream>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {
constexpr const char* kLevelNames[] = {"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
}

const char* LogLevelName(LogLevel level) {
  const auto index = static_cast<std::int32_t>(level);
  return index >= 0 && index <= 5 ? kLevelNames[index] : "UNKNOWN";
}

std::ostream& operator<<(std::ostream& stream, LogLevel level) { return stream << LogLevelName(level); }

bool ParseLogLevel(const std::string& text, LogLevelSpelling spelling, LogLevel& level) {
  for (std::int32_t index = 0; index <= 5; ++index) {
    const std::string name = kLevelNames[index];
    if (text == (spelling == LogLevelSpelling::UpperCase ? name : String::ToLower(name))) {
      level = static_cast<LogLevel>(index);
      return true;
    }
  }
  return false;
}

}  // namespace zarn
