#include "scheduling/generic_sink.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"

namespace tavrel::scheduling::internals {

void throwSinkWithoutCallback(const std::string& name) {
  throw error_handling::TracedError(fmt::format("Sink '{}' callback may not be null!", name));
}

void logSinkPublishing(const std::string& name, std::size_t count, bool maximumExpired, bool lastAddExpired) {
  service_library::Logger::Debug(
      "Sink '{}' is publishing {} item(s). Maximum delay expired={}, delay since last add expired={}.", name, count,
      maximumExpired, lastAddExpired);
}

}  // namespace tavrel::scheduling::internals
