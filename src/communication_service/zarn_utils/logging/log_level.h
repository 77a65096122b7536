#pragma once
// Levels of the service's log, ordered: a message passes a threshold when its level is at
// least the threshold.
//
//   if (level >= zarn::LogLevel::WARNING) ...
//   stream << zarn::LogLevel::INFO;                          // "INFO"
//   zarn::LogLevel level;
//   zarn::ParseLogLevel("warning", zarn::LogLevelSpelling::LowerCase, level);   // JSON files

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zarn {

enum class LogLevel : std::int32_t {
  TRACE = 0,
  DEBUG = 1,
  INFO = 2,
  WARNING = 3,
  ERROR = 4,
  FATAL = 5,
};

// One above FATAL: as a lowest level it lets no message through.
inline constexpr LogLevel kSilentLogLevel = static_cast<LogLevel>(6);

// "TRACE" ... "FATAL", "UNKNOWN" for any other value.
const char* LogLevelName(LogLevel level);
std::ostream& operator<<(std::ostream& stream, LogLevel level);

// JSON configuration writes level names in lower case, INI configuration in upper case.
enum class LogLevelSpelling { LowerCase, UpperCase };
// Exact comparison in the given spelling; false and `level` unchanged for any other text.
bool ParseLogLevel(const std::string& text, LogLevelSpelling spelling, LogLevel& level);

}  // namespace zarn
