#include "product_modification/quarantine_manager.h"

#include <cerrno>

#include <fmt/format.h>

#include "offline_products/install_product_debug_channel.h"
#include "platform/quarantine/quarantine.h"
#include "service_library/logger.h"

namespace tavrel::product_modification {

using service_library::Logger;
namespace quarantine = platform::quarantine;

long QuarantineManager::getXAttr(const char* name, const std::string& path, int options) const {
  return quarantine::getXAttr(name, path, options);
}

int QuarantineManager::removeXAttr(const char* name, const std::string& path, int options) const {
  return quarantine::removeXAttr(name, path, options);
}

bool QuarantineManager::itemExistsAtPath(const std::string& path) const { return quarantine::itemExistsAtPath(path); }

bool QuarantineManager::releaseItemFromQuarantineAtPath(const std::string& path, const Retrieval& retrieval,
                                                        const Removal& removal, const AccessErrorTest& isAccessError,
                                                        fundamentals::Optional<QuarantineError>* error) const {
  if (!itemExistsAtPath(path)) {
    if (error) {
      *error = QuarantineError{"NSCocoaErrorDomain", 4,
                               fmt::format("Failed to remove quarantine because {} does not exist.", path)};
    }
    return false;
  }
  if (!retrieval(path)) {
    Logger::ChannelDebug(offline_products::installProductDebugChannel, "Quarantine not present on item at path '{}'.",
                         path);
    return false;
  }
  fundamentals::Optional<QuarantineError> removalError;
  if (removal(path, removalError)) return true;
  if (removalError && isAccessError(*removalError)) Logger::Error("Failed removing quarantine from path '{}'.", path);
  if (error) *error = removalError;
  return false;
}

bool QuarantineManager::releaseItemFromQuarantineAtPath(const std::string& path,
                                                        fundamentals::Optional<QuarantineError>* error) const {
  const auto retrieval = [this](const std::string& item) {
    return getXAttr(quarantine::quarantineAttributeName, item, quarantine::xattrNoFollow) >= 0;
  };
  const auto removal = [this](const std::string& item, fundamentals::Optional<QuarantineError>& failure) {
    if (removeXAttr(quarantine::quarantineAttributeName, item, quarantine::xattrNoFollow) == 0) return true;
    failure =
        QuarantineError{"NSPOSIXErrorDomain", errno, fmt::format("Failed to remove file quarantine on {}.", item)};
    return false;
  };
  const auto isAccessError = [](const QuarantineError& failure) { return failure.code == EACCES; };
  return releaseItemFromQuarantineAtPath(path, retrieval, removal, isAccessError, error);
}

void releaseQuarantineAtPath(const std::string& path) {
  fundamentals::Optional<QuarantineError> error;
  if (QuarantineManager().releaseItemFromQuarantineAtPath(path, &error)) {
    Logger::Info("Removed quarantine at path '{}'.", path);
  } else if (error) {
    Logger::Error("Failed to remove quarantine at path '{}' because of {}.", path, error->localizedDescription);
  } else {
    Logger::Debug("No quarantine removal performed upon path '{}'.", path);
  }
}

}  // namespace tavrel::product_modification
