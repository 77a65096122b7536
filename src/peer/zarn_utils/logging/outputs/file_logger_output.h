#pragma once
// Log files, the communication service's outputs: a plain file (appended to, or emptied at
// start) and a file that rolls over into "name.0" (newest) to "name.<max-1>" past a size.
// Each line reads "time host app: LEVEL [Context] message" and is written and flushed at once.
//
//   auto file = std::make_shared<zarn_1_92_2::RotatingFileLoggerOutput>(zarn_1_92_2::LogLevel::INFO, "peer.log",
//                                                                      1048576, 3);

#include "communication_service/zarn_utils/logging/outputs/file_logger_output.h"
#include "peer/zarn_utils/logging/log_level.h"
#include "peer/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

using zarn::FileLoggerOutput;
using zarn::RotatingFileLoggerOutput;

}  // namespace zarn_1_92_2
