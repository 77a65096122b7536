// Feeds file contents to the readers of the settings files that users, other programs and
// damaged disks can leave in any state: "environment.json", both "config.json" files,
// "selfupdate.json", "eulas.json" and "ProductsSettings.json". The first byte of the input picks
// the file, the rest is its content; every reader of that file must give its default or its
// documented error.
#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/product_id.h"
#include "json/json_error.h"
#include "preferences/config_file_readers.h"
#include "preferences/config_preferences.h"
#include "preferences/environment_preferences.h"
#include "preferences/eula_preferences.h"
#include "preferences/preference.h"
#include "preferences/self_update_settings.h"
#include "preferences/storage_policy.h"
#include "preferences/user_settings_helper.h"
#include "service_library/application_environment.h"
#include "tests/support/temporary_root.h"

#include <Poco/Exception.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tavrel::preferences;
using tavrel::fundamentals::ProductId;

void readEnvironment() {
  namespace environment = environment_preferences;
  environment::internals::resetEnvironmentPreferences();
  environment::loggerConfig(true, tavrel::service_library::ConsoleChannelStream::NoConsole);
  environment::endpointOverride("auth");
  environment::updateChannel();
  environment::selfUpdateGeneration();
  environment::isLoggingChannelOnLevelEnabled("Analytics", 6u);
}

void readMachineConfiguration() {
  namespace config = config_preferences;
  config::cefDebug();
  config::selfUpdateCheckDelay();
  config::downloadReceiveTimeout();
  config::overlayExecutableFilePathName();
  config::httpManagerParallelizationFactorRegularPriority();
  config::updateGameFromRepositoryFilesPerTask();
  config::GetLastInstallationPaths();
  config::GetLastUsedInstallationPathIndex();
  config::cefClientAppArguments();
  config::overrideProductConfiguration(ProductId("1207658930"));
  config::clientInstanceId();
  try {
    config::internals::readMapFromConfig("extraRequestHeaders");
  } catch (const tavrel::error_handling::TracedError&) {
  } catch (const Poco::Exception&) {}
  std::string text;
  UserSettingsHelper::GetValue("UserSettings", "username", text);
  unsigned int number = 0;
  UserSettingsHelper::GetValue("UserSettings", "userId", number);
  bool flag = false;
  UserSettingsHelper::GetValue("AppSettings", "publicBetaEnabled", flag);
  std::vector<std::string> texts;
  UserSettingsHelper::GetValue("AppSettings", "recentLanguages", texts);
}

template <typename T>
void readUserSetting(const std::string& key) {
  PreferenceFile<T, LocalStoragePolicy> file;
  file.has(key);
  T value{};
  try {
    file.read(key, value);
  } catch (const tavrel::json::JsonError&) {}
}

void readUserConfiguration() {
  readUserSetting<bool>("featureOverlay");
  readUserSetting<std::uint8_t>("bandwidthLimitValue");
  readUserSetting<std::int32_t>("window.height");
  readUserSetting<std::uint64_t>("lastAllProductDetailsUpdateTimeStamp");
  readUserSetting<std::string>("languageCode");
  readUserSetting<std::vector<std::string>>("recentLanguages");
}

void readSelfUpdate() {
  const std::string component = "desktop-tavrel-client";
  SelfUpdateMountpointSetting mountpoint;
  readSelfUpdateSetting(component, mountpoint);
  UpdateFiles files;
  readSelfUpdateSetting(component, files);
  UpdateSymlinks links;
  readSelfUpdateSetting(component, links);
}

void readEulas() {
  try {
    eula_preferences::isEulaAccepted(tavrel::fundamentals::GameReleaseKey("zarn_1207658930"));
  } catch (const tavrel::json::JsonError&) {
  } catch (const tavrel::error_handling::TracedError&) {
    // A malformed release key in the file is refused like a malformed member.
  }
}

void readProductsSettings() { legacy::autoUpdateEnabledForProduct(ProductId("1207658930")); }

struct SettingsFile {
  std::string path;
  void (*read)();
};

std::vector<SettingsFile> settingsFiles() {
  const std::string supportRoot = tavrel::service_library::ApplicationEnvironment::GetApplicationSupportRootPath();
  return {{DevStoragePolicy().storage(), readEnvironment},
          {SystemStoragePolicy().storage(), readMachineConfiguration},
          {LocalStoragePolicy().storage(), readUserConfiguration},
          {SelfUpdateStoragePolicy().storage(), readSelfUpdate},
          {supportRoot + "/eulas.json", readEulas},
          {supportRoot + "/ProductsSettings.json", readProductsSettings}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<SettingsFile> files = settingsFiles();
  if (size == 0) return 0;
  const auto& file = files[data[0] % files.size()];
  tavrel::test_support::writeTextFile(file.path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  file.read();
  return 0;
}
