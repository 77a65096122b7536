#include "user_library/screenshot_location.h"

#include <exception>

#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "offline_products/mini_manifest.h"
#include "product_management/installed_products.h"
#include "service_library/logger.h"

namespace tavrel::user_library {

using service_library::Logger;

std::string screenshotLocation(const fundamentals::ProductId& productId) {
  try {
    const auto installed = product_management::InstalledProducts::Instance().tryProduct(productId);
    if (!installed) return {};
    const offline_products::MiniManifestContents contents(installed->installPath(), productId, false);
    return fundamentals::constants::defaultScreenshotsPath() + "/" +
           fundamentals::path_algorithms::replaceIllegalFilenameCharacters(contents.name, "-");
  } catch (const error_handling::TracedError& error) {
    Logger::Error("Failed to get screenshot location via mini-manifest. {}", error.message());
    return {};
  } catch (const std::exception& error) {
    Logger::Error("Failed to get screenshot location via mini-manifest. {}", error.what());
    return {};
  }
}

bool screenshotLocationExists(const fundamentals::ProductId& productId) {
  const auto location = screenshotLocation(productId);
  if (location.empty()) return false;
  try {
    return file_system::fileOrDirectoryExists(file_system::Path(location));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tavrel::user_library
