#pragma once
// Log lines on the console, the communication service's output with the level written as its
// name: "time host app: INFO [Context] message", optionally coloured with terminal escape
// sequences; lines of contexts whose name contains "Test" stand out.
//
//   auto console = std::make_shared<zarn_1_92_2::ConsoleLoggerOutput>(zarn_1_92_2::LogLevel::DEBUG, true, false,
//   false); console->Initialize();   // creates the writer

#include <string>

#include "communication_service/zarn_utils/logging/outputs/console_logger_output.h"
#include "peer/zarn_utils/logging/log_level.h"
#include "peer/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

using zarn::ConsoleWriter;
using zarn::MonoConsoleWriter;

class ConsoleLoggerOutput : public zarn::ConsoleLoggerOutput {
public:
  using zarn::ConsoleLoggerOutput::ConsoleLoggerOutput;

protected:
  // "TRACE" to "FATAL", "UNKNOWN" for any other value.
  std::string LevelText(LogLevel level) const override { return LogLevelName(level); }
};

}  // namespace zarn_1_92_2
