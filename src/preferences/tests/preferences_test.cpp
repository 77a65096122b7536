#include "preferences/preferences.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "platform/login_items/login_items.h"
#include "preferences/preferences_initialization_failed.h"
#include "preferences/tests/settings_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using tavrel::preferences::test_helpers::parseJsonFile;
using tavrel::preferences::test_helpers::removeSettingsFiles;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
  void SetUp() override {
    removeSettingsFiles();
    preferences = internals::makeFreshPreferences();
  }
  void TearDown() override { removeSettingsFiles(); }

  std::unique_ptr<Preferences> preferences;
};

// Expected defaults: the zarn column, then the sources whose default differs.
struct CatalogueRow {
  std::string key;
  std::string zarn;
  std::map<std::string, std::string> others;
};

const std::map<std::string, std::string> notificationOff{{"amazonLuna", "false"}};

std::vector<CatalogueRow> expectedCatalogue() {
  const std::string home = std::getenv("HOME");
  const std::string root = constants::rootPath();
  std::vector<CatalogueRow> rows{
      {"disallowProblemReports", "false", {}},
      {"createShortcutOnDesktop", "false", {}},
      {"extrasPath", home + "/Downloads/", {}},
      {"featureAchievements", "true", {}},
      {"featureAutoUpdateGames", "true", {}},
      {"featureCloudSaves", "true", {}},
      {"featureGameTimeTracking", "true", {}},
      {"featureOverlay", "true", {}},
      {"keepLoggedIn", "true", {}},
      {"limitBandwidth", "false", {}},
      {"notifChatMessage_desktop", "true", notificationOff},
      {"notifChatMessage_overlay", "true", {}},
      {"notifDownloadStatus_desktop", "true", notificationOff},
      {"notifDownloadStatus_overlay", "true", notificationOff},
      {"notifFriendInvite_desktop", "true", notificationOff},
      {"notifFriendInvite_overlay", "true", {}},
      {"notifFriendOnline_desktop", "true", notificationOff},
      {"notifFriendOnline_overlay", "false", {}},
      {"notifFriendStartsGame_desktop", "true", notificationOff},
      {"notifFriendStartsGame_overlay", "false", {}},
      {"notifGameInvite_desktop", "true", notificationOff},
      {"notifGameInvite_overlay", "true", {}},
      {"notifWishlist_desktop", "true", notificationOff},
      {"notifWishlist_overlay", "true", notificationOff},
      {"notifAnnouncement_desktop", "true", notificationOff},
      {"notifAnnouncement_overlay", "true", notificationOff},
      {"notifDreamlist_desktop", "true", notificationOff},
      {"notifDreamlist_overlay", "true", notificationOff},
      {"notifSoundChatMessage_desktop", "true", notificationOff},
      {"notifSoundChatMessage_overlay", "true", notificationOff},
      {"notifSoundDownloadStatus_desktop", "false", {}},
      {"notifSoundDownloadStatus_overlay", "false", {}},
      {"notifSoundFriendInvite_desktop", "true", notificationOff},
      {"notifSoundFriendInvite_overlay", "true", notificationOff},
      {"notifSoundFriendOnline_desktop", "false", {}},
      {"notifSoundFriendOnline_overlay", "false", {}},
      {"notifSoundFriendStartsGame_desktop", "false", {}},
      {"notifSoundFriendStartsGame_overlay", "false", {}},
      {"notifSoundGameInvite_desktop", "true", notificationOff},
      {"notifSoundGameInvite_overlay", "true", notificationOff},
      {"notifSoundWishlist_desktop", "false", {}},
      {"notifSoundWishlist_overlay", "false", {}},
      {"notifSoundAnnouncement_desktop", "false", {}},
      {"notifSoundAnnouncement_overlay", "false", {}},
      {"notifSoundDreamlist_desktop", "false", {}},
      {"notifSoundDreamlist_overlay", "false", {}},
      {"pauseDownloadsWhenPlaying", "true", {}},
      {"scheduleBandwidthLimit", "false", {}},
      {"showedTrayBubble", "false", {}},
      {"overlaySuppressOtherGameInvites", "false", {{"amazonLuna", "true"}, {"nvidiaGeForceNow", "true"}}},
      {"window.maximized", "false", {}},
      {"bandwidthLimitScheduleStart", "10:00", {}},
      {"bandwidthLimitScheduleStop", "19:00", {}},
      {"desktopNotificationsPosition", "top_right", {}},
      {"launchParams", "", {}},
      {"overlayNotificationsPosition", "bottom_right", {}},
      {"preferredGameLanguageCode", "en-US", {}},
      {"startingPage", "discover_view", {}},
      {"language", "en-US", {}},
      {"userId", "", {}},
      {"username", "", {}},
      {"skinId", "TavrelDark", {}},
      {"bandwidthLimitValue", "10485760", {}},
      {"notifSoundVolume", "50", {}},
      {"window.height", "1740", {}},
      {"window.width", "800", {}},
      {"window.x", "-2147483648", {}},
      {"window.y", "-2147483648", {}},
      {"campaignParamsForLogIn", "", {}},
      {"gamesDbNoCacheParam", "", {}},
      {"closeExternalClientAfterGameIsQuit", "{}", {}},
      {"showFriendsSidebar", "true", {}},
      {"gamepadsEnabled", "true", {}},
      {"store", "zarnCom", {}},
      {"whenClosingMainWindow", "minimizeToTray", {}},
      {"whenLaunchingGame", "doNothing", {}},
      {"whenMinimizingMainWindow", "minimizeToTaskbar", {}},
      {"previewBuildsEnabled", "false", {}},
      {"2.0BetaEnabled", "false", {}},
      {"libraryPath", "/Applications", {}},
      {"storagePath", root + "/Storage", {}},
      {"supportPath", root + "/Support", {}},
      {"temporaryUpdatePath", "", {}},
      {"lastUpdateCheckTimestamp", "0", {}},
      {"installationSource",
       "zarn",
       {{"amazonLuna", "amazonLuna"},
        {"nvidiaGeForceNow", "nvidiaGeForceNow"},
        {"epicGamesStore", "epicGamesStore"},
        {"xKom", "xKom"}}},
      {"overlayExecutableArguments", "[]", {{"amazonLuna", "[\"--disable-external-browser\"]"}}},
      {"updateDatabaseAfterUpdateFromRepository", "true", {{"amazonLuna", "false"}, {"nvidiaGeForceNow", "false"}}},
      {"ignoreCloudSyncConflictsInSingleGameMode", "false", {{"amazonLuna", "true"}}},
      {"ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode", "false", {{"amazonLuna", "true"}}},
      {"enableCloudSavePushAtGameStartInSingleGameMode", "false", {{"amazonLuna", "true"}}},
      {"deleteStaleLockFilesAtStartup", "true", {{"amazonLuna", "false"}, {"nvidiaGeForceNow", "false"}}},
      {"fixDirectoryPrivilegesAtStartup", "true", {{"amazonLuna", "false"}, {"nvidiaGeForceNow", "false"}}},
      {"skipCheckCanRun", "false", {{"amazonLuna", "true"}, {"nvidiaGeForceNow", "true"}}},
      {"createShutdownJumpList", "true", {{"amazonLuna", "false"}, {"nvidiaGeForceNow", "false"}}},
      {"autoAcceptEulaInSingleGameMode", "false", {{"amazonLuna", "true"}}},
      {"runInstallationScriptInSingleGameMode", "false", {{"amazonLuna", "true"}, {"nvidiaGeForceNow", "true"}}},
      {"forceCloseBrowsersOnExit", "true", {{"amazonLuna", "false"}}},
      {"privilegedServiceSocketTimeout", "1500", {{"amazonLuna", "10000"}}},
  };
  return rows;
}

TEST_F(PreferencesTest, EverySettingOfTheCatalogueHasItsDefaultBySource) {
  const auto rows = expectedCatalogue();
  const auto entries = internals::catalogueEntries(*preferences);
  ASSERT_EQ(entries.size(), rows.size());
  for (const std::string source : {"zarn", "amazonLuna", "nvidiaGeForceNow", "epicGamesStore", "xKom"}) {
    preferences->updateSettingDefaults(InstallationSource(source));
    for (std::size_t index = 0; index < rows.size(); ++index) {
      const auto& row = rows[index];
      const auto other = row.others.find(source);
      const auto& expected = other != row.others.end() ? other->second : row.zarn;
      ASSERT_EQ(entries[index].key, row.key);
      EXPECT_EQ(entries[index].defaultText(), expected) << row.key << " for " << source;
      EXPECT_EQ(entries[index].readText(), expected) << row.key << " for " << source;
    }
  }
  EXPECT_FALSE(fs::exists(constants::userConfigurationFilePath()));
  EXPECT_FALSE(fs::exists(constants::globalConfigurationFilePath()));
}

TEST_F(PreferencesTest, EverySettingOfTheCatalogueStoresReadsBackAndRemoves) {
  const auto entries = internals::catalogueEntries(*preferences);
  for (const auto& entry : entries) {
    const auto defaultText = entry.defaultText();
    EXPECT_FALSE(entry.has()) << entry.key;
    entry.writeOtherValue();
    const auto written = entry.readText();
    EXPECT_NE(written, defaultText) << entry.key;
    EXPECT_TRUE(entry.has()) << entry.key;
    EXPECT_TRUE(parseJsonFile(entry.storage)->has(entry.key)) << entry.key << " is one top-level member";
  }

  // A new object has empty caches: the values come from the files.
  auto reread = internals::makeFreshPreferences();
  const auto rereadEntries = internals::catalogueEntries(*reread);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    EXPECT_EQ(rereadEntries[index].readText(), entries[index].readText()) << entries[index].key;
    entries[index].remove();
    EXPECT_FALSE(entries[index].has()) << entries[index].key;
    EXPECT_EQ(entries[index].readText(), entries[index].defaultText()) << entries[index].key;
  }
}

TEST_F(PreferencesTest, FirstStartCreatesBothFilesWithTheDefaults) {
  preferences->initialize(SkipUserSettings::No, std::nullopt);
  EXPECT_TRUE(internals::isInitialised());
  const auto user = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_EQ(user->size(), 52u);
  for (const auto& key : {"notifWishlist_desktop", "showedTrayBubble", "window.height", "store", "userId"}) {
    EXPECT_FALSE(user->has(key)) << key;
  }
  EXPECT_EQ(user->getValue<std::string>("bandwidthLimitScheduleStart"), "10:00");
  const auto global = parseJsonFile(constants::globalConfigurationFilePath());
  EXPECT_EQ(global->getNames(), (std::vector<std::string>{"installationSource", "libraryPath", "previewBuildsEnabled",
                                                          "storagePath", "supportPath"}));
  EXPECT_EQ(global->getValue<std::string>("installationSource"), "zarn");
  EXPECT_EQ(preferences->installationSource(), zarnSource);

  // Once initialised, nothing is read again.
  writeTextFile(constants::globalConfigurationFilePath(), "{ damaged");
  EXPECT_NO_THROW(preferences->initialize(SkipUserSettings::No, std::nullopt));
}

TEST_F(PreferencesTest, TheStoredInstallationSourceChoosesTheDefaultsWritten) {
  writeTextFile(constants::globalConfigurationFilePath(), R"({"installationSource": "amazonLuna"})");
  preferences->initialize(SkipUserSettings::No, std::nullopt);
  const auto user = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_FALSE(user->getValue<bool>("notifChatMessage_desktop"));
  EXPECT_TRUE(user->getValue<bool>("notifChatMessage_overlay"));
  EXPECT_FALSE(user->getValue<bool>("notifSoundGameInvite_overlay"));
  EXPECT_TRUE(user->getValue<bool>("overlaySuppressOtherGameInvites"));
  EXPECT_TRUE(preferences->skipCheckCanRun());
  EXPECT_EQ(preferences->privilegedServiceSocketTimeout(), 10000u);
  EXPECT_EQ(preferences->overlayExecutableArguments(), std::vector<std::string>{"--disable-external-browser"});
}

TEST_F(PreferencesTest, DamagedFilesAreRestoredKeptAsideAndReported) {
  writeTextFile(constants::userConfigurationFilePath(), "not json");
  writeTextFile(constants::globalConfigurationFilePath(), R"({"installationSource": "amazonLuna", )");
  LogCapture capture;
  EXPECT_THROW(preferences->initialize(SkipUserSettings::No, std::nullopt), error_handling::TracedError);
  EXPECT_FALSE(internals::isInitialised());
  const auto lines = capture.lines();
  const auto userLine = lines.find("There was a problem while reading from '" + constants::userConfigurationFilePath());
  const auto globalLine =
      lines.find("There was a problem while reading from '" + constants::globalConfigurationFilePath());
  ASSERT_NE(userLine, std::string::npos) << lines;
  ASSERT_NE(globalLine, std::string::npos) << lines;
  EXPECT_LT(userLine, globalLine);
  EXPECT_EQ(parseJsonFile(constants::userConfigurationFilePath())->size(), 52u);
  EXPECT_EQ(readTextFile(constants::userConfigurationFilePath() + ".corrupt"), "not json");
  EXPECT_NE(readTextFile(constants::globalConfigurationFilePath() + ".corrupt").find("amazonLuna"), std::string::npos)
      << "the partner source is not lost";

  EXPECT_NO_THROW(preferences->initialize(SkipUserSettings::No, std::nullopt));
  EXPECT_TRUE(internals::isInitialised());
}

TEST_F(PreferencesTest, SkippingUserSettingsLeavesThePerUserFileAlone) {
  LogCapture capture;
  preferences->initialize(SkipUserSettings::Yes, std::nullopt);
  EXPECT_FALSE(fs::exists(constants::userConfigurationFilePath()));
  EXPECT_NE(capture.lines().find("Skipping the initialization of user settings."), std::string::npos);
}

TEST_F(PreferencesTest, StartAtLogInFollowsTheChoiceAndTellsTheStateInForce) {
  const std::string identifier(constants::autoLauncherIdentifier);
  RunAtStartup stored;
  preferences->setRunAtStartup(std::string());
  EXPECT_TRUE(platform::login_items::isLoginItemEnabled(identifier));
  ASSERT_TRUE(UserSettingsHelper::GetValue("SystemSettings", "ZarnTavrel", stored));
  EXPECT_TRUE(stored.flag);

  preferences->setRunAtStartup(std::nullopt);
  EXPECT_FALSE(platform::login_items::isLoginItemEnabled(identifier));
  EXPECT_FALSE(parseJsonFile(constants::globalConfigurationFilePath())->getValue<bool>("ZarnTavrel"));

  // The switch cannot be made: the stored flag keeps telling the truth.
  fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart");
  writeTextFile(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart", "in the way");
  LogCapture capture;
  preferences->setRunAtStartup(std::string("yes"));
  EXPECT_NE(capture.lines().find("Could not set preference value for key= ZarnTavrel, value= true"), std::string::npos);
  EXPECT_FALSE(parseJsonFile(constants::globalConfigurationFilePath())->getValue<bool>("ZarnTavrel"));
  stored = {};
  UserSettingsHelper::GetValue("SystemSettings", "ZarnTavrel", stored);
  EXPECT_FALSE(stored.flag);

  // Per-user reset with a choice switches it first.
  fs::remove(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart");
  preferences->setupDefaultPerUserValues(std::string("on"));
  EXPECT_TRUE(platform::login_items::isLoginItemEnabled(identifier));
}

TEST_F(PreferencesTest, RemovingUserCredentialsForgetsIdNameAndNoCacheParameter) {
  LogCapture quiet;
  preferences->removeUserCredentials();
  EXPECT_EQ(quiet.lines().find("Failed to remove user credentials"), std::string::npos);

  writeTextFile(constants::userConfigurationFilePath(),
                R"({"userId": "42", "username": "kate", "gamesDbNoCacheParam": "abc", "skinId": "Light"})");
  UserSettingsHelper::SetValue("UserSettings", "userId", std::string("42"));
  UserSettingsHelper::SetValue("UserSettings", "username", std::string("kate"));
  EXPECT_EQ(preferences->gamesDbNoCacheParam(), std::optional<std::string>("abc"));
  preferences->removeUserCredentials();
  const auto user = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_EQ(user->getNames(), std::vector<std::string>{"skinId"});
  EXPECT_FALSE(parseJsonFile(constants::globalConfigurationFilePath())->has("userId"));
  EXPECT_FALSE(parseJsonFile(constants::globalConfigurationFilePath())->has("username"));
  EXPECT_EQ(preferences->gamesDbNoCacheParam(), std::nullopt);
}

TEST_F(PreferencesTest, GamesDbNoCacheParameter) {
  preferences->setGamesDbNoCacheParam(std::string("abc"));
  preferences->setGamesDbNoCacheParam(std::nullopt);
  EXPECT_EQ(preferences->gamesDbNoCacheParam(), std::optional<std::string>("abc"));
  preferences->setGamesDbNoCacheParam(std::string());
  EXPECT_EQ(preferences->gamesDbNoCacheParam(), std::nullopt);
  EXPECT_TRUE(parseJsonFile(constants::userConfigurationFilePath())->has("gamesDbNoCacheParam"));
  preferences->removeGamesDbNoCacheParam();
  EXPECT_THROW(preferences->removeGamesDbNoCacheParam(), error_handling::TracedError);
}

TEST_F(PreferencesTest, DeveloperSwitchesFromTheFileWinAndStayCached) {
  writeTextFile(constants::environmentFilePath(),
                R"({"skipCheckCanRun": false, "privilegedServiceSocketTimeout": 2500})");
  preferences->updateSettingDefaults(amazonLunaSource);
  EXPECT_FALSE(preferences->skipCheckCanRun());
  EXPECT_EQ(preferences->privilegedServiceSocketTimeout(), 2500u);
  EXPECT_TRUE(preferences->enableCloudSavePushAtGameStartInSingleGameMode());
  writeTextFile(constants::environmentFilePath(), R"({"skipCheckCanRun": true})");
  preferences->updateSettingDefaults(nvidiaGeForceNowSource);
  EXPECT_FALSE(preferences->skipCheckCanRun());
  EXPECT_FALSE(preferences->enableCloudSavePushAtGameStartInSingleGameMode()) << "a default is never cached";
}

TEST(PreferencesInitializationFailedTest, ReportsTheMessageAlone) {
  const PreferencesInitializationFailed report("The default configuration was restored.");
  EXPECT_EQ(report.type(), "client_initialization_failed");
  EXPECT_EQ(report.subtype(), "preferences_initializaton_failed");
  Poco::JSON::Object data;
  report.fillReportData(data);
  EXPECT_EQ(data.getNames(), std::vector<std::string>{"cpp_error_message"});
  EXPECT_EQ(data.getValue<std::string>("cpp_error_message"), "The default configuration was restored.");
}

}  // namespace
