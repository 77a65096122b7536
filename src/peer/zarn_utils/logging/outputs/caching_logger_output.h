#pragma once
// Moves the writing of another output to a worker thread of its own: the communication
// service's caching output, its worker taken from the peer library's thread factory.
//
//   auto cached = std::make_shared<zarn_1_92_2::CachingLoggerOutput>(fileOutput, true, 0, 0);
//   cached->Initialize();   // initialises the inner output, then starts the worker
//
// At most `maxCached` entries wait (0: no limit); beyond that the oldest make room and the
// inner output is told how many were dropped. `wakeThreshold` entries wake the worker (0: each
// entry). At destruction what still waits is written when `flushAtClose`, dropped otherwise.

#include <cstdint>
#include <memory>

#include "communication_service/zarn_utils/logging/outputs/caching_logger_output.h"
#include "peer/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

class CachingLoggerOutput : public zarn::CachingLoggerOutput {
public:
  CachingLoggerOutput(std::shared_ptr<ILoggerOutput> inner, bool flushAtClose, std::uint64_t maxCached,
                      std::uint64_t wakeThreshold);
};

}  // namespace zarn_1_92_2
