#pragma once
// Outputs that wrap another, the communication service's: a filter that passes entries by
// regular expressions on context and message, and throttling that stops passing entries while
// too many arrive within a sliding window, with a notice when it starts and when it stops.
//
//   auto rules = std::make_shared<std::vector<zarn_1_92_2::ThrottlingCheckerConfig>>();
//   rules->emplace_back(zarn_1_92_2::TimeInterval(1000000), 50, 45, false);
//   auto throttled = std::make_shared<zarn_1_92_2::ThrottlingLoggerOutput>(file, rules);
//   auto filtered = std::make_shared<zarn_1_92_2::FilteringLoggerOutput>(throttled, filter);
//
// Windows shorter than 256 microseconds are refused (`InvalidArgumentError`).

#include "communication_service/zarn_utils/logging/outputs/filtering_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/throttling_logger_output.h"
#include "communication_service/zarn_utils/logging/throttling.h"
#include "peer/zarn_utils/logging/log_level.h"
#include "peer/zarn_utils/logging/logger_output.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn_1_92_2 {

using zarn::EventWindowCounter;
using zarn::FilteringLoggerOutput;
using zarn::ThrottlingChecker;
using zarn::ThrottlingCheckerConfig;
using zarn::ThrottlingLoggerOutput;

}  // namespace zarn_1_92_2
