#pragma once
// The one logging engine of the peer library: the communication service's core, which stamps
// each message, queues it and delivers it to the outputs on its own traffic thread, and tells
// every context logger the lowest level worth formatting. The peer's core draws its instance id
// from the peer's strong random source and runs its thread from the library's factory.
//
//   auto core = std::make_shared<zarn_1_92_2::LoggingCore>("TavrelPeer", "1.92.2", random);
//   core->ConfigureOutputs(outputs);                                        // initialised outputs
//   auto root = std::make_shared<zarn_1_92_2::LoggerRoot>(core, "game");
//   zarn_1_92_2::ContextLogger logger("PeerContext", root);
//
// The queue is bounded: when a flood outruns the outputs the oldest entries make room and the
// next delivery starts with a warning that counts them. Roots never keep the core alive.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/logging_core.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

class Random;

using zarn::LoggerRoot;
using zarn::ScopedLoggerRoot;

class LoggingCore : public zarn::LoggingCore {
public:
  // An empty `hostname` takes the system's; an empty `instanceId` is eight lower-case
  // hexadecimal digits drawn from `random`. Starts the traffic thread.
  LoggingCore(const std::string& appName, const std::string& appVersion, const std::shared_ptr<Random>& random,
              const std::string& hostname = {}, const std::string& instanceId = {});
};

}  // namespace zarn_1_92_2
