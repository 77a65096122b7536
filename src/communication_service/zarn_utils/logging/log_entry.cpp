#include "communication_service/zarn_utils/logging/log_entry.h"

namespace zarn {

LogEntry::LogEntry(LogLevel level, Time time, std::string rootName, std::string contextName, std::string message,
                   bool raw)
    : level(level),
      time(time),
      timeText(time.ToISO8601WithFractionString()),
      rootName(std::move(rootName)),
      contextName(std::move(contextName)),
      message(std::move(message)),
      raw(raw) {}

}  // namespace zarn
