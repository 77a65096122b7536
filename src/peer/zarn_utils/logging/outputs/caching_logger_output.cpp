#include "peer/zarn_utils/logging/outputs/caching_logger_output.h"

#include "peer/zarn_utils/threading/thread_factory.h"

namespace zarn_1_92_2 {

CachingLoggerOutput::CachingLoggerOutput(std::shared_ptr<ILoggerOutput> inner, bool flushAtClose,
                                         std::uint64_t maxCached, std::uint64_t wakeThreshold)
    : zarn::CachingLoggerOutput(internals::PeerThreadFactory(), std::move(inner), flushAtClose, maxCached,
                                wakeThreshold) {}

}  // namespace zarn_1_92_2
