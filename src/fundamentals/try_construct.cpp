#include "fundamentals/try_construct.h"

#include "service_library/logger.h"

namespace tavrel::fundamentals::internals {

void logFailedConstruction(const std::exception* error) noexcept {
  if (error) {
    service_library::Logger::Warning("Failed to construct requested object. {}", error->what());
  } else {
    service_library::Logger::Warning("Failed to construct requested object. An unknown error prevented construction.");
  }
}

}  // namespace tavrel::fundamentals::internals
