#include "peer/zarn_utils/logging/logging_core.h"

#include <random>

#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/string.h"
#include "peer/zarn_utils/threading/thread_factory.h"

namespace zarn_1_92_2 {

namespace {

std::string InstanceId(const std::string& given, Random& random) {
  if (!given.empty()) return given;
  std::uniform_int_distribution<std::uint32_t> draw(0, 0xFFFFFFFEu);
  return String::Format("%08x", draw(random));
}

}  // namespace

LoggingCore::LoggingCore(const std::string& appName, const std::string& appVersion,
                         const std::shared_ptr<Random>& random, const std::string& hostname,
                         const std::string& instanceId)
    : zarn::LoggingCore(internals::PeerThreadFactory(), appName, appVersion, nullptr, hostname,
                        InstanceId(instanceId, *random)) {}

}  // namespace zarn_1_92_2
