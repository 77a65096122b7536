#pragma once
// One log record, built once by the logging core and shared read-only by every output, and
// the identity of the producing process that goes with it.
//
//   auto entry = std::make_shared<const zarn::LogEntry>(zarn::LogLevel::INFO, now, "root", "Scheduler",
//                                                        "started", false);
//   entry->timeText;   // "2024-05-01T10:20:30.500000+00:00", rendered once

#include <string>

#include "communication_service/zarn_utils/logging/log_level.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

struct LoggingCoreDefinition {
  std::string appName;
  std::string appVersion;
  std::string hostname;
  // Identifies this run of the process.
  std::string instanceId;
};

struct LogEntry {
  LogEntry(LogLevel level, Time time, std::string rootName, std::string contextName, std::string message, bool raw);

  const LogLevel level;
  const Time time;
  // `time` in ISO 8601 with a fraction only when there is one.
  const std::string timeText;
  // Empty for raw entries.
  const std::string rootName;
  const std::string contextName;
  const std::string message;
  // Raw data is written unchanged, without a line prefix.
  const bool raw;
};

}  // namespace zarn
