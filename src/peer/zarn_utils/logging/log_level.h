#pragma once
// Levels of the peer library's log, TRACE (0) to FATAL (5), and their two spellings in
// configuration files: lower case in JSON ("warning"), upper case in INI ("WARNING").
//
//   zarn_1_92_2::LogLevel level = zarn_1_92_2::LogLevel::INFO;
//   if (!zarn_1_92_2::ParseLogLevelLower(text, level)) { ... }   // exact; level unchanged on failure
//   stream << level;                                               // "INFO"; "UNKNOWN" outside 0 to 5

#include <string>

#include "communication_service/zarn_utils/logging/log_level.h"

namespace zarn_1_92_2 {

using zarn::kSilentLogLevel;
using zarn::LogLevel;
using zarn::LogLevelName;

inline bool ParseLogLevelLower(const std::string& text, LogLevel& level) {
  return zarn::ParseLogLevel(text, zarn::LogLevelSpelling::LowerCase, level);
}

inline bool ParseLogLevelUpper(const std::string& text, LogLevel& level) {
  return zarn::ParseLogLevel(text, zarn::LogLevelSpelling::UpperCase, level);
}

}  // namespace zarn_1_92_2
