#include "preferences/config_preferences.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "fundamentals/product_id.h"
#include "preferences/preference.h"
#include "preferences/preferences.h"
#include "preferences/tests/child_processes.h"
#include "preferences/tests/settings_files.h"
#include "service_library/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>

namespace tavrel::preferences::config_preferences {

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using tavrel::preferences::test_helpers::parseJsonFile;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string configFile() { return constants::globalConfigurationFilePath(); }

Poco::JSON::Object::Ptr parseConfig() { return parseJsonFile(configFile()); }

class ConfigPreferencesTest : public ::testing::Test {
protected:
  void SetUp() override { fs::remove(configFile()); }
  void TearDown() override { fs::remove(configFile()); }

  static void writeConfig(const std::string& text) { writeTextFile(configFile(), text); }
};

// The library folder that the settings object holds, as `SetLastInstallationPath` sees it.
std::string libraryFolder() { return fundamentals::Singleton<Preferences, std::mutex>::Instance().libraryPath(); }

TEST_F(ConfigPreferencesTest, WithoutTheFileEveryReaderGivesItsDefaultSilently) {
  LogCapture log;
  EXPECT_FALSE(cefDebug());
  EXPECT_TRUE(keepCommServiceAlive());
  EXPECT_EQ(selfUpdateCheckDelay(), 300);
  EXPECT_EQ(remoteConfigSyncDelay(), 10);
  EXPECT_EQ(pathToScriptInterpreter(), "");
  EXPECT_FALSE(downloadReceiveTimeout());
  EXPECT_EQ(httpManagerParallelizationFactorRegularPriority(), 10);
  EXPECT_EQ(updateGameFromRepositoryFilesPerTask(), 250u);
  EXPECT_FALSE(clientInstanceId());
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), -1);
  EXPECT_TRUE(GetLastInstallationPaths().empty());
  EXPECT_FALSE(overrideProductConfiguration(fundamentals::ProductId(42u)).platformConfiguration);
  EXPECT_THAT(overlayExecutableFilePathName(), HasSubstr("overlay/ZARN Tavrel Overlay.app"));
  EXPECT_THAT(log.lines(), Not(HasSubstr("Could not read")));
  EXPECT_FALSE(fs::exists(configFile()));
}

struct ValueCase {
  std::string name;
  std::string file;
  std::function<std::string()> read;
  std::string expected;
  bool warns;
};

void PrintTo(const ValueCase& test, std::ostream* out) { *out << test.name; }

class ConfigValueTest : public ConfigPreferencesTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigValueTest, ReadsTheMemberOrFallsBackWithAWarning) {
  const auto& test = GetParam();
  writeConfig(test.file);
  LogCapture log;
  EXPECT_EQ(test.read(), test.expected);
  EXPECT_EQ(log.lines().find("Could not read") != std::string::npos, test.warns) << log.lines();
}

template <typename T>
std::function<std::string()> text(T (*reader)()) {
  return [reader] {
    if constexpr (std::is_same_v<T, std::string>) {
      return reader();
    } else if constexpr (std::is_same_v<T, bool>) {
      return std::string(reader() ? "true" : "false");
    } else if constexpr (std::is_arithmetic_v<T>) {
      return std::to_string(reader());
    } else {
      const auto value = reader();
      return value ? std::to_string(*value) : std::string("none");
    }
  };
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConfigValueTest,
    ::testing::Values(
        ValueCase{"DelayAbsent", "{}", text(selfUpdateCheckDelay), "300", false},
        ValueCase{"DelayNumber", R"({"selfUpdateCheckDelaySeconds": 5})", text(selfUpdateCheckDelay), "5", false},
        ValueCase{"DelayText", R"({"selfUpdateCheckDelaySeconds": "5"})", text(selfUpdateCheckDelay), "5", false},
        ValueCase{"DelayNull", R"({"selfUpdateCheckDelaySeconds": null})", text(selfUpdateCheckDelay), "300", true},
        ValueCase{"SixteenBitsOverflow", R"({"httpManagerParallelizationFactorRegularPriority": 70000})",
                  text(httpManagerParallelizationFactorRegularPriority), "10", true},
        ValueCase{"NegativeUnsigned", R"({"updateGamePiecesCacheAfterReconnectThreshold": -1})",
                  text(updateGamePiecesCacheAfterReconnectThreshold), "1800", true},
        ValueCase{"MisspeltKeyIsTheContract", R"({"downloadReceiveTimeout": 7, "downloadRecieveTimeout": 9})",
                  text(downloadReceiveTimeout), "9", false},
        ValueCase{"FunctionNameIsNotTheKey", R"({"downloadReceiveTimeout": 7})", text(downloadReceiveTimeout), "none",
                  false},
        ValueCase{"OptionalZeroIsKept", R"({"externalPlatformSyncInterval": 0})", text(externalPlatformSyncInterval),
                  "0", false},
        ValueCase{"OptionalSixteenBits", R"({"httpManagerParallelizationFactorDownloadPriority": 12})",
                  text(httpManagerParallelizationFactorDownloadPriority), "12", false},
        ValueCase{"RenamedSwitch", R"({"removeCompatibilityFlags": false})", text(shouldRemoveCompatibilityFlags),
                  "false", false},
        ValueCase{"SwitchFromText", R"({"cefDebug": "true"})", text(cefDebug), "true", false},
        ValueCase{"SwitchNull", R"({"cefDebug": null})", text(cefDebug), "false", true},
        ValueCase{"Interpreter", R"({"scriptInterpreterLocation": "/usr/bin/isi"})", text(pathToScriptInterpreter),
                  "/usr/bin/isi", false},
        ValueCase{"DamagedFile", "{ not json", text(selfUpdateRunInterval), "21600", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigPreferencesTest, BrowserSwitchesKeepTheDefaultsAndTakeConfiguredValues) {
  const auto defaults = cefClientAppArguments();
  EXPECT_EQ(defaults.at("js-flags"), "--expose-gc");
  EXPECT_EQ(defaults.count("allow-file-access-from-files"), 1u);
  EXPECT_EQ(defaults.count("single-process"), 0u);
  EXPECT_EQ(defaults.count("disable-gpu"), 0u);
  EXPECT_EQ(defaults.count("no-sandbox"), 0u);
  const auto notifications = cefNotificationAppArguments();
  EXPECT_EQ(notifications.count("single-process"), 1u);
  EXPECT_EQ(notifications.count("disable-gpu"), 1u);
  EXPECT_EQ(notifications.count("enable-dom-paste"), 0u);

  writeConfig(R"({"cefClientAppArguments": {"js-flags": "--max-old-space-size=512", "lang": "de"},
                  "disableGpuRendering": true})");
  auto configured = cefClientAppArguments();
  EXPECT_EQ(configured.at("js-flags"), "--max-old-space-size=512");
  EXPECT_EQ(configured.at("lang"), "de");
  EXPECT_EQ(configured.count("disable-gpu"), 1u);
  EXPECT_EQ(configured.count("disable-gpu-compositing"), 1u);
  EXPECT_EQ(configured.size(), defaults.size() + 3);

  writeConfig(R"({"cefClientAppArguments": 5})");
  LogCapture log;
  EXPECT_EQ(cefClientAppArguments(), defaults);
  EXPECT_THAT(log.lines(), HasSubstr("cefClientAppArguments had to fallback to the default value."));
}

TEST_F(ConfigPreferencesTest, DamagedFileGivesDefaultSwitchesWithBothMessages) {
  writeConfig("{ not json");
  LogCapture log;
  const auto switches = cefClientAppArguments();
  EXPECT_EQ(switches.count("disable-gpu"), 0u);
  EXPECT_EQ(switches.at("autoplay-policy"), "no-user-gesture-required");
  EXPECT_THAT(log.lines(), HasSubstr("Could not read disableGpuRendering from:"));
  EXPECT_THAT(log.lines(), HasSubstr("cefClientAppArguments had to fallback to the default value."));
  EXPECT_EQ(readTextFile(configFile()), "{ not json");
}

TEST_F(ConfigPreferencesTest, InstallationFoldersKeepTheTwoNewest) {
  const auto library = libraryFolder();
  ASSERT_FALSE(library.empty());

  SetLastInstallationPath("/A");
  SetLastInstallationPath("/B");
  SetLastInstallationPath("/C");
  EXPECT_EQ(GetLastInstallationPaths(), (std::vector<std::string>{"/B", "/C"}));
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), 1);

  SetLastInstallationPath("/B");
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), 0);
  EXPECT_EQ(GetLastInstallationPaths(), (std::vector<std::string>{"/B", "/C"}));

  SetLastInstallationPath("/b");
  EXPECT_EQ(GetLastInstallationPaths(), (std::vector<std::string>{"/C", "/b"}));
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), 1);

  std::string otherCase = library;
  for (auto& character : otherCase) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  SetLastInstallationPath(otherCase);
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), -1);
  EXPECT_EQ(GetLastInstallationPaths(), (std::vector<std::string>{"/C", "/b"}));

  SetLastInstallationPath("");
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), -1);
}

TEST_F(ConfigPreferencesTest, InstallationIndexReadsTextAndRejectsNull) {
  writeConfig(R"({"lastUsedInstallationPath": "2"})");
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), 2);
  writeConfig(R"({"lastUsedInstallationPath": null})");
  LogCapture log;
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), -1);
  EXPECT_THAT(log.lines(), HasSubstr("Could not read lastUsedInstallationPath from:"));
}

TEST_F(ConfigPreferencesTest, WritersLeaveADamagedFileAlone) {
  writeConfig("{ not json");
  SetLastInstallationPath("/A");
  SetLastUsedInstallationPath(1);
  setClientInstanceId("id");
  EXPECT_EQ(readTextFile(configFile()), "{ not json");
}

TEST_F(ConfigPreferencesTest, WritersInSeveralProcessesLoseNoneOfTheSettingsStoredBeside) {
  constexpr int processes = 4;
  constexpr int rounds = 15;
  tavrel::preferences::test_helpers::runInChildProcesses(processes, [](int process) {
    PreferenceFile<std::int32_t, SystemStoragePolicy> settings;
    for (int round = 0; round < rounds; ++round) {
      settings.write("p" + std::to_string(process) + "r" + std::to_string(round), round);
      SetLastUsedInstallationPath(round);
      setClientInstanceId("id" + std::to_string(process));
    }
  });
  const auto stored = parseConfig();
  for (int process = 0; process < processes; ++process) {
    for (int round = 0; round < rounds; ++round) {
      EXPECT_TRUE(stored->has("p" + std::to_string(process) + "r" + std::to_string(round)));
    }
  }
  EXPECT_EQ(GetLastUsedInstallationPathIndex(), rounds - 1);
}

TEST_F(ConfigPreferencesTest, ProductConfigurationOverride) {
  writeConfig(R"({"ProductConfiguration": {
      "1": {"MacOS": {"exe": "a"}, "installation": {"dir": "b"}},
      "2": {"installation": {"dir": "c"}},
      "3": {"MacOS": {"exe": "d"}}}})");
  const auto full = overrideProductConfiguration(fundamentals::ProductId(1u));
  ASSERT_TRUE(full.platformConfiguration);
  EXPECT_EQ(full.platformConfiguration->getValue<std::string>("exe"), "a");
  ASSERT_TRUE(full.installation);
  EXPECT_EQ(full.installation->get<std::string>("dir"), "b");

  EXPECT_FALSE(overrideProductConfiguration(fundamentals::ProductId(2u)).platformConfiguration);
  const auto withoutInstallation = overrideProductConfiguration(fundamentals::ProductId(3u));
  EXPECT_TRUE(withoutInstallation.platformConfiguration);
  EXPECT_FALSE(withoutInstallation.installation);
  EXPECT_FALSE(overrideProductConfiguration(fundamentals::ProductId(4u)).platformConfiguration);

  writeConfig(R"({"ProductConfiguration": [1]})");
  LogCapture log;
  EXPECT_FALSE(overrideProductConfiguration(fundamentals::ProductId(1u)).platformConfiguration);
  EXPECT_THAT(log.lines(), HasSubstr("Could not read 'ProductConfiguration' from"));
}

TEST_F(ConfigPreferencesTest, ClientInstanceIdIsStableEvenWithoutAFile) {
  const auto first = initializeClientInstanceId();
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << first;
  EXPECT_EQ(initializeClientInstanceId(), first);
  EXPECT_EQ(clientInstanceId(), first);

  writeConfig(R"({"clientInstanceId": "given", "libraryPath": "/Games"})");
  EXPECT_EQ(initializeClientInstanceId(), "given");
  setClientInstanceId("other");
  const auto stored = parseConfig();
  EXPECT_EQ(stored->getValue<std::string>("clientInstanceId"), "other");
  EXPECT_EQ(stored->getValue<std::string>("libraryPath"), "/Games");
}

TEST_F(ConfigPreferencesTest, ObsoleteMembersAreRemovedAndAnUntouchedFileIsNotRewritten) {
  const std::string compact = R"({"keep":1})";
  writeConfig(compact);
  removeDeprecatedConfigs();
  ClearLastAllProductDetailsUpdateTimeStamp();
  EXPECT_EQ(readTextFile(configFile()), compact);

  writeConfig(R"({"keep": 1, "lastErrorTimestamp": 5, "overlayExecutableArguments": [],
                  "lastAllProductDetailsUpdateTimeStamp": 7})");
  removeDeprecatedConfigs();
  ClearLastAllProductDetailsUpdateTimeStamp();
  const auto stored = parseConfig();
  EXPECT_EQ(stored->getNames(), (std::vector<std::string>{"keep"}));
}

TEST_F(ConfigPreferencesTest, RemovalFromADamagedFileThrows) {
  writeConfig("{ not json");
  EXPECT_THROW(ClearLastAllProductDetailsUpdateTimeStamp(), error_handling::TracedError);
  LogCapture log;
  removeDeprecatedConfigs();
  EXPECT_THAT(log.lines(), HasSubstr("Problem while removing deprecated configs from config.json:"));
}

TEST_F(ConfigPreferencesTest, ExtraRequestHeadersAreReadOnce) {
  writeConfig(R"({"extraRequestHeaders": {"X-Trace": "on"}})");
  const auto& first = extraRequestHeaders();
  writeConfig(R"({"extraRequestHeaders": {"X-Other": "1"}})");
  const auto& second = extraRequestHeaders();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.size(), 1u);
  EXPECT_EQ(second.at("X-Trace"), "on");
}

TEST_F(ConfigPreferencesTest, OverlayCommandLineStartsWithTheStartupAddress) {
  const auto arguments = overlayExecutableArguments("https://overlay.example/start?a=1");
  ASSERT_GE(arguments.size(), 3u);
  EXPECT_EQ(arguments[0], "--advanced-features");
  EXPECT_EQ(arguments[1], "--startoverlay");
  EXPECT_EQ(arguments[2], "--startup-url=https://overlay.example/start?a=1");
  const bool verbose = arguments.size() > 3 && arguments[3] == "--verbose-logging";
  EXPECT_EQ(verbose, service_library::Logger::IsDebugEnabled());
}

}  // namespace

}  // namespace tavrel::preferences::config_preferences
