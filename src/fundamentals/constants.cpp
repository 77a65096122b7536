#include "fundamentals/constants.h"

#include <cstdlib>

#include <fmt/format.h>

#include "fundamentals/path_algorithms.h"
#include "fundamentals/product_id.h"
#include "platform/keychain/keychain.h"
#include "service_library/application_environment.h"

namespace tavrel::fundamentals::constants {

using path_algorithms::appendPath;
using service_library::ApplicationEnvironment;

namespace {

ProductId productIdSetting(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? ProductId() : ProductId(std::string(value));
}

std::string textSetting(const char* variable, std::string_view fallback) {
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string(fallback) : std::string(value);
}

}  // namespace

namespace environment {
std::string tavrelClientClientId() { return textSetting("TAVREL_CLIENT_ID", ""); }
std::string tavrelClientClientSecret() { return textSetting("TAVREL_CLIENT_SECRET", ""); }
std::string refreshTokenKeychainService() { return platform::keychain::refreshTokenService(); }
}  // namespace environment

std::string rootPath() { return ApplicationEnvironment::GetApplicationSupportRootPath(); }

std::string userRootPath() { return ApplicationEnvironment::GetApplicationSupportUserRootPath(); }

std::string pluginsUserRootPath() { return appendPath(userRootPath(), "plugins"); }

std::string defaultScreenshotsPath() {
  return appendPath(ApplicationEnvironment::GetUserDataRootPath(), "Screenshots");
}

std::string globalConfigurationFilePath() { return appendPath(rootPath(), configurationFileName); }

std::string environmentFilePath() { return appendPath(rootPath(), "environment.json"); }

std::string userConfigurationDirectoryPath() { return appendPath(userRootPath(), "Configuration"); }

std::string userConfigurationFilePath() { return appendPath(userConfigurationDirectoryPath(), configurationFileName); }

std::string defaultJumpListCacheRootDirectoryPath() { return appendPath(rootPath(), "jump-list-cache"); }

std::string defaultSupportPath() { return appendPath(rootPath(), "Support"); }

std::string defaultStoragePath() { return appendPath(rootPath(), "Storage"); }

std::string defaultTavrelDownloadsPath() { return appendPath(ApplicationEnvironment::homePath(), "Downloads"); }

std::string defaultDependenciesSecurePath() { return defaultTavrelDownloadsPath(); }

std::string tavrelChangelogBasePath() { return appendPath(rootPath(), changelogDirectoryName); }

std::string tavrelLockFilesPath() {
  return appendPath(ApplicationEnvironment::GetGlobalSupportPackagePath(), "lock-files");
}

ProductId korvoId() { return productIdSetting("TAVREL_KORVO_PRODUCT_ID"); }

ProductId korvoPtrId() { return productIdSetting("TAVREL_KORVO_PTR_PRODUCT_ID"); }

ProductId korvoCnId() { return productIdSetting("TAVREL_KORVO_CN_PRODUCT_ID"); }

std::vector<ProductId> instantLicenseProducts() { return {korvoId(), korvoPtrId(), korvoCnId()}; }

namespace self_update {

std::string componentFilesFilename(std::string_view component, std::string_view channel, int generation) {
  return fmt::format("{}/{}/{}/files-osx.json", component, generation, channel);
}

}  // namespace self_update

}  // namespace tavrel::fundamentals::constants
