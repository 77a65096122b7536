#include "preferences/preferences.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "preferences/tests/settings_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTime>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using fundamentals::language::Language;
using Location = Preferences::NotificationLocation;
using tavrel::preferences::test_helpers::parseJsonFile;
using tavrel::preferences::test_helpers::removeSettingsFiles;
using tavrel::test_support::LogCapture;
using test_support::readTextFile;
using test_support::writeTextFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string text(bool value) { return value ? "true" : "false"; }
std::string text(const fundamentals::Optional<std::string>& value) { return value ? *value : "<none>"; }

// One accessor pair: what a fresh object reads, what it reads after `store`, also when the
// value comes back from the files through another fresh object.
struct AccessorCase {
  std::string name;
  std::function<std::string(Preferences&)> read;
  std::function<void(Preferences&)> store;
  std::string defaultText;
  std::string storedText;
};

void PrintTo(const AccessorCase& test, std::ostream* out) { *out << test.name; }

#define TAVREL_SWITCH_CASE(reader, setter, defaultValue)                                                              \
  AccessorCase {                                                                                                      \
#reader, [](Preferences & p) { return text(p.reader()); },                                                        \
                                                            [](Preferences &                                          \
                                                               p) { p.setter(!(defaultValue)); }, text(defaultValue), \
                                                                                               text(!(defaultValue))  \
  }
#define TAVREL_TEXT_CASE(reader, setter, defaultValue)                                                               \
  AccessorCase {                                                                                                     \
#reader, [](Preferences & p) { return p.reader(); }, [](Preferences & p) { p.setter("/stored"); }, defaultValue, \
                                                                                                    "/stored"        \
  }
#define TAVREL_NOTIFICATION_CASES(reader, setter, desktopDefault, overlayDefault)                                                      \
  AccessorCase{#reader "_desktop", [](Preferences& p) { return text(p.reader(Location::Desktop)); },                                   \
               [](Preferences& p) { p.setter(Location::Desktop, !(desktopDefault)); }, text(desktopDefault),                           \
               text(!(desktopDefault))},                                                                                               \
      AccessorCase {                                                                                                                   \
#reader "_overlay",                                                                                                                \
        [](Preferences &                                                                                                               \
           p) { return text(p.reader(Location::Overlay)); },                                                                           \
                                                          [](Preferences &                                                             \
                                                             p) { p.setter(Location::Overlay, !(overlayDefault)); },                   \
                                                                                                                  text(                \
                                                                                                                      overlayDefault), \
                                                                                                                  text(!(              \
                                                                                                                      overlayDefault)) \
  }

// Defaults below the test's folders are written with "$ROOT" (shared support folder), "$USER_ROOT"
// (per-user support folder) or "$HOME", which only exist once the test runs.
std::string expandFolders(std::string text) {
  for (const auto& [marker, folder] : {std::pair<std::string, std::string>{"$USER_ROOT", constants::userRootPath()},
                                       {"$ROOT", constants::rootPath()},
                                       {"$HOME", std::getenv("HOME")}}) {
    if (text.starts_with(marker)) return folder + text.substr(marker.size());
  }
  return text;
}

std::vector<AccessorCase> accessorCases() {
  return {
      TAVREL_SWITCH_CASE(problemReportsDisallowed, setProblemReportsDisallowed, false),
      TAVREL_SWITCH_CASE(featureAutoUpdateGames, setFeatureAutoUpdateGames, true),
      TAVREL_SWITCH_CASE(featureCloudSaves, setFeatureCloudSaves, true),
      TAVREL_SWITCH_CASE(featureAchievements, setFeatureAchievements, true),
      TAVREL_SWITCH_CASE(featureGameTimeTracking, setFeatureGameTimeTracking, true),
      TAVREL_SWITCH_CASE(featureOverlay, setFeatureOverlay, true),
      TAVREL_SWITCH_CASE(showedTrayBubble, setShowedTrayBubble, false),
      TAVREL_SWITCH_CASE(overlaySuppressOtherGameInvites, setOverlaySuppressOtherGameInvites, false),
      TAVREL_SWITCH_CASE(createShortcutOnDesktop, setCreateShortcutOnDesktop, false),
      TAVREL_SWITCH_CASE(keepLoggedIn, setKeepLoggedIn, true),
      TAVREL_SWITCH_CASE(limitBandwidth, setLimitBandwidth, false),
      TAVREL_SWITCH_CASE(pauseDownloadsWhenPlaying, setPauseDownloadsWhenPlaying, true),
      TAVREL_SWITCH_CASE(scheduleBandwidthLimit, setScheduleBandwidthLimit, false),
      TAVREL_SWITCH_CASE(showFriendsSidebar, setShowFriendsSidebar, true),
      TAVREL_SWITCH_CASE(gamepadsEnabled, setGamepadsEnabled, true),
      TAVREL_SWITCH_CASE(publicBetasEnabled, setPublicBetasEnabled, false),
      TAVREL_TEXT_CASE(skinId, setSkinId, "TavrelDark"),
      TAVREL_TEXT_CASE(startingPage, setStartingPage, "discover_view"),
      TAVREL_TEXT_CASE(libraryPath, setLibraryPath, "/Applications"),
      TAVREL_TEXT_CASE(storagePath, setStoragePath, "$ROOT/Storage"),
      TAVREL_TEXT_CASE(supportPath, setSupportPath, "$ROOT/Support"),
      {"closeExternalClientAfterGameIsQuit", [](Preferences& p) { return p.closeExternalClientAfterGameIsQuit(); },
       [](Preferences& p) { p.setCloseExternalClientAfterGameIsQuit(R"({"steam": true})"); }, "{}",
       R"({"steam":true})"},
      {"temporaryUpdatePath", [](Preferences& p) { return text(p.temporaryUpdatePath()); },
       [](Preferences& p) { p.setTemporaryUpdatePath(std::string("/scratch")); }, "$USER_ROOT/!Temp", "/scratch"},
      {"extrasDirectoryPath", [](Preferences& p) { return text(p.extrasDirectoryPath()); },
       [](Preferences& p) { p.setExtrasDirectoryPath(std::string("/extras")); }, "$HOME/Downloads/", "/extras"},
      {"campaignParamsForLogIn_throughTheInterface", [](Preferences& p) { return text(p.campaignParamsForLogIn()); },
       [](Preferences& p) { static_cast<PreferencesInterface&>(p).setCampaignParamsForLogIn(std::string("a=1")); },
       "<none>", "a=1"},
      {"lastUpdateCheckTimestamp", [](Preferences& p) { return std::to_string(p.lastUpdateCheckTimestamp().seconds); },
       [](Preferences& p) { p.setLastUpdateCheckTimestamp({1700000000}); }, "0", "1700000000"},
      {"bandwidthLimitValue",
       [](Preferences& p) {
         const auto limit = p.bandwidthLimitValue();
         return limit ? std::to_string(limit->bytesPs()) : "<none>";
       },
       [](Preferences& p) { p.setBandwidthLimitValue(std::nullopt); }, "10485760", "<none>"},
      {"bandwidthLimitScheduleStart",
       [](Preferences& p) { return p.bandwidthLimitScheduleStart().toString("HH:mm").toStdString(); },
       [](Preferences& p) { p.setBandwidthLimitScheduleStart(QTime(7, 5, 59)); }, "10:00", "07:05"},
      {"bandwidthLimitScheduleStop",
       [](Preferences& p) { return p.bandwidthLimitScheduleStop().toString("HH:mm").toStdString(); },
       [](Preferences& p) { p.setBandwidthLimitScheduleStop(QTime(23, 30)); }, "19:00", "23:30"},
      {"store", [](Preferences& p) { return p.store().value + (p.hasStore() ? " stored" : ""); },
       [](Preferences& p) { p.setStore(fundamentals::storeNone); }, "zarnCom", "none stored"},
      {"launchParams",
       [](Preferences& p) {
         std::string joined;
         for (const auto& parameter : p.launchParams()) joined += "<" + parameter + ">";
         return joined;
       },
       [](Preferences& p) {
         p.setLaunchParams({"-a", "b c"});
       },
       "", "<-a><b c>"},
      {"runAtStartup", [](Preferences& p) { return text(p.runAtStartup()); },
       [](Preferences& p) { p.setRunAtStartup(std::string()); }, "false", "true"},
      TAVREL_NOTIFICATION_CASES(notifChatMessage, setNotifChatMessage, true, true),
      TAVREL_NOTIFICATION_CASES(notifFriendInvite, setNotifFriendInvite, true, true),
      TAVREL_NOTIFICATION_CASES(notifGameInvite, setNotifGameInvite, true, true),
      TAVREL_NOTIFICATION_CASES(notifFriendOnline, setNotifFriendOnline, true, false),
      TAVREL_NOTIFICATION_CASES(notifFriendStartsGame, setNotifFriendStartsGame, true, false),
      TAVREL_NOTIFICATION_CASES(notifDownloadStatus, setNotifDownloadStatus, true, true),
      TAVREL_NOTIFICATION_CASES(notifWishlist, setNotifWishlist, true, true),
      TAVREL_NOTIFICATION_CASES(notifAnnouncement, setNotifAnnouncement, true, true),
      TAVREL_NOTIFICATION_CASES(notifDreamlist, setNotifDreamlist, true, true),
      TAVREL_NOTIFICATION_CASES(notifSoundChatMessage, setNotifSoundChatMessage, true, true),
      TAVREL_NOTIFICATION_CASES(notifSoundFriendInvite, setNotifSoundFriendInvite, true, true),
      TAVREL_NOTIFICATION_CASES(notifSoundGameInvite, setNotifSoundGameInvite, true, true),
      TAVREL_NOTIFICATION_CASES(notifSoundFriendOnline, setNotifSoundFriendOnline, false, false),
      TAVREL_NOTIFICATION_CASES(notifSoundFriendStartsGame, setNotifSoundFriendStartsGame, false, false),
      TAVREL_NOTIFICATION_CASES(notifSoundDownloadStatus, setNotifSoundDownloadStatus, false, false),
      TAVREL_NOTIFICATION_CASES(notifSoundWishlist, setNotifSoundWishlist, false, false),
      TAVREL_NOTIFICATION_CASES(notifSoundAnnouncement, setNotifSoundAnnouncement, false, false),
      TAVREL_NOTIFICATION_CASES(notifSoundDreamlist, setNotifSoundDreamlist, false, false),
      {"desktopNotificationsPosition", [](Preferences& p) { return p.desktopNotificationsPosition(); },
       [](Preferences& p) { p.setDesktopNotificationsPosition("bottom_left"); }, "top_right", "bottom_left"},
      {"overlayNotificationsPosition", [](Preferences& p) { return p.overlayNotificationsPosition(); },
       [](Preferences& p) { p.setOverlayNotificationsPosition("top_left"); }, "bottom_right", "top_left"},
      {"notifSoundVolume", [](Preferences& p) { return std::to_string(p.notifSoundVolume()); },
       [](Preferences& p) { p.setNotifSoundVolume(250); }, "50", "100"},
      {"subscriptionVisibility", [](Preferences& p) { return text(p.subscriptionVisibility(7)); },
       [](Preferences& p) { p.setSubscriptionVisibility(7, R"({ "steam": { "A": "automatic" } })"); }, "<none>",
       R"({"steam":{"A":"automatic"}})"},
      {"userPresence", [](Preferences& p) { return text(p.userPresence(7)); },
       [](Preferences& p) { p.setUserPresence(7, "away"); }, "<none>", "away"},
      {"whenClosingMainWindow", [](Preferences& p) { return fmt::format("{}", p.whenClosingMainWindow()); },
       [](Preferences& p) { p.setWhenClosingMainWindow(WhenClosingMainWindow::ExitTavrel); }, "minimizeToTray",
       "exitTavrel"},
      {"whenLaunchingGame", [](Preferences& p) { return fmt::format("{}", p.whenLaunchingGame()); },
       [](Preferences& p) { p.setWhenLaunchingGame(WhenLaunchingGame::MinimizeToTaskbar); }, "doNothing",
       "minimizeToTaskbar"},
      {"whenMinimizingMainWindow", [](Preferences& p) { return fmt::format("{}", p.whenMinimizingMainWindow()); },
       [](Preferences& p) { p.setWhenMinimizingMainWindow(WhenMinimizingMainWindow::MinimizeToTray); },
       "minimizeToTaskbar", "minimizeToTray"},
      {"windowPlacement",
       [](Preferences& p) {
         std::int32_t x = 0, y = 0;
         std::uint32_t width = 0, height = 0;
         bool maximized = false;
         p.windowPlacement(x, y, width, height, maximized);
         return fmt::format("{} {} {} {} {} {}", x, y, width, height, maximized, p.isWindowPositionSet());
       },
       [](Preferences& p) {
         p.setWindowPos(0, 0);
         p.setWindowSize(1024, 768);
         p.setWindowMaximized(true);
       },
       "-2147483648 -2147483648 800 1740 false false", "0 0 1024 768 true true"},
      {"language", [](Preferences& p) { return p.language().code() + " " + text(p.isLanguageSet()); },
       [](Preferences& p) { p.setLanguage(Language("pl-PL")); }, "en-US true", "pl-PL true"},
      {"preferredGameLanguage", [](Preferences& p) { return p.preferredGameLanguage().code(); },
       [](Preferences& p) { p.setPreferredGameLanguage(Language("de-DE")); }, "en-US", "de-DE"},
      {"username", [](Preferences& p) { return p.username(); }, [](Preferences& p) { p.setUsername("ada"); }, "",
       "ada"},
      {"userId", [](Preferences& p) { return p.userId(); }, [](Preferences& p) { p.setUserId("42"); }, "", "42"},
  };
}

#undef TAVREL_SWITCH_CASE
#undef TAVREL_TEXT_CASE
#undef TAVREL_NOTIFICATION_CASES

class PreferencesAccessorsTest : public ::testing::Test {
protected:
  void SetUp() override {
    removeSettingsFiles();
    preferences = internals::makeFreshPreferences();
  }
  void TearDown() override { removeSettingsFiles(); }

  std::unique_ptr<Preferences> preferences;
};

class AccessorTableTest : public PreferencesAccessorsTest, public ::testing::WithParamInterface<AccessorCase> {};

TEST_P(AccessorTableTest, ReadsTheDefaultThenTheStoredValueAlsoFromTheFiles) {
  const auto& test = GetParam();
  EXPECT_EQ(test.read(*preferences), expandFolders(test.defaultText));
  test.store(*preferences);
  EXPECT_EQ(test.read(*preferences), test.storedText);
  EXPECT_EQ(test.read(*internals::makeFreshPreferences()), test.storedText);
}

INSTANTIATE_TEST_SUITE_P(Accessors, AccessorTableTest, ::testing::ValuesIn(accessorCases()));

TEST_F(PreferencesAccessorsTest, NotificationPlacesAreSeparateAndUnknownPlacesAreRefused) {
  preferences->setNotifChatMessage(Location::Overlay, false);
  EXPECT_FALSE(preferences->notifChatMessage(Location::Overlay));
  EXPECT_TRUE(preferences->notifChatMessage(Location::Desktop));
  const auto stored = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_FALSE(stored->getValue<bool>("notifChatMessage_overlay"));
  EXPECT_FALSE(stored->has("notifChatMessage_desktop"));

  const auto before = readTextFile(constants::userConfigurationFilePath());
  const auto unknown = static_cast<Location>(2);
  try {
    preferences->setNotifWishlist(unknown, true);
    FAIL() << "an unknown place was accepted";
  } catch (const error_handling::TracedError& error) {
    EXPECT_THAT(error.what(), HasSubstr("Unknown notification location 2"));
  }
  EXPECT_THROW(preferences->notifSoundDreamlist(unknown), error_handling::TracedError);
  EXPECT_EQ(readTextFile(constants::userConfigurationFilePath()), before);
}

TEST_F(PreferencesAccessorsTest, ANewInstallationSourceIsStoredAndItsDefaultsApply) {
  preferences->setInstallationSource(amazonLunaSource);
  EXPECT_EQ(parseJsonFile(constants::globalConfigurationFilePath())->getValue<std::string>("installationSource"),
            "amazonLuna");
  EXPECT_EQ(preferences->installationSource(), amazonLunaSource);
  EXPECT_TRUE(preferences->overlaySuppressOtherGameInvites());
  EXPECT_FALSE(preferences->notifWishlist(Location::Desktop));
  EXPECT_FALSE(preferences->notifWishlist(Location::Overlay));
  EXPECT_FALSE(preferences->notifFriendOnline(Location::Overlay));
}

TEST_F(PreferencesAccessorsTest, AnOutOfRangeWindowPositionIsRepairedOnceWhenRead) {
  writeTextFile(constants::userConfigurationFilePath(), R"({"window.x": 4294967295, "window.y": 12})");
  LogCapture log;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  bool maximized = true;
  preferences->windowPlacement(x, y, width, height, maximized);
  EXPECT_EQ(x, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(y, std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(preferences->isWindowPositionSet());
  const auto stored = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_EQ(stored->getValue<std::int64_t>("window.x"), -2147483648LL);
  EXPECT_EQ(stored->getValue<std::int64_t>("window.y"), -2147483648LL);
  const auto lines = log.lines();
  const std::string repaired = "It was restored to signed integer value.";
  ASSERT_THAT(lines, HasSubstr(repaired));
  EXPECT_EQ(lines.find(repaired, lines.find(repaired) + 1), std::string::npos);
}

TEST_F(PreferencesAccessorsTest, OnlyOneCoordinateSetMeansNoPosition) {
  preferences->setWindowPos(std::numeric_limits<std::int32_t>::min(), 5);
  EXPECT_FALSE(preferences->isWindowPositionSet());
  preferences->setWindowPos(5, std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(preferences->isWindowPositionSet());
}

TEST_F(PreferencesAccessorsTest, ClearingTextSettingsTwiceDoesNothingTheSecondTime) {
  preferences->setTemporaryUpdatePath(std::string("/scratch"));
  preferences->setExtrasDirectoryPath(std::string("/extras"));
  preferences->setCampaignParamsForLogIn(std::string("a=1"));
  writeTextFile(constants::globalConfigurationFilePath(),
                R"({"2.0BetaEnabled": true, "temporaryUpdatePath": "/scratch"})");
  for (int round = 0; round < 2; ++round) {
    EXPECT_NO_THROW(preferences->setTemporaryUpdatePath(std::string()));
    EXPECT_NO_THROW(preferences->setExtrasDirectoryPath(std::nullopt));
    EXPECT_NO_THROW(preferences->setCampaignParamsForLogIn(std::string()));
    EXPECT_NO_THROW(preferences->removeTavrel2_0BetaEnabled());
  }
  const auto global = parseJsonFile(constants::globalConfigurationFilePath());
  EXPECT_FALSE(global->has("2.0BetaEnabled"));
  EXPECT_FALSE(global->has("temporaryUpdatePath"));
  const auto user = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_FALSE(user->has("extrasPath"));
  EXPECT_FALSE(user->has("campaignParamsForLogIn"));
  EXPECT_EQ(*preferences->temporaryUpdatePath(), constants::userRootPath() + "/!Temp");
  EXPECT_FALSE(preferences->campaignParamsForLogIn());
}

TEST_F(PreferencesAccessorsTest, StoredTextsThatNameNoValueReadAsTheDefaultWithAWarning) {
  writeTextFile(constants::userConfigurationFilePath(),
                R"({"language": "xx", "preferredGameLanguageCode": "cs-CZ", "store": "steam",
                    "whenClosingMainWindow": "MinimizeToTray", "desktopNotificationsPosition": "center"})");
  LogCapture log;
  EXPECT_EQ(preferences->language().code(), "en-US");
  EXPECT_EQ(preferences->preferredGameLanguage().code(), "en-US");
  EXPECT_EQ(preferences->store(), fundamentals::storeZarnCom);
  EXPECT_TRUE(preferences->hasStore());
  EXPECT_EQ(preferences->whenClosingMainWindow(), WhenClosingMainWindow::MinimizeToTray);
  EXPECT_EQ(preferences->desktopNotificationsPosition(), "top_right");
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("The stored client language 'xx' is no language code"));
  EXPECT_THAT(lines, HasSubstr("Preference store value 'steam' is not known."));
  EXPECT_THAT(lines, HasSubstr("when closing main window, 'MinimizeToTray', is not known."));
  EXPECT_THAT(lines, HasSubstr("Preference desktop notification position, center, is not known."));
  EXPECT_EQ(parseJsonFile(constants::userConfigurationFilePath())->getValue<std::string>("language"), "xx");
}

TEST_F(PreferencesAccessorsTest, UnsupportedLanguagesAreStoredAsTheDefault) {
  preferences->setLanguage(Language("cs-CZ"));
  preferences->setPreferredGameLanguage(Language("cs-CZ"));
  const auto stored = parseJsonFile(constants::userConfigurationFilePath());
  EXPECT_EQ(stored->getValue<std::string>("language"), "en-US");
  EXPECT_EQ(stored->getValue<std::string>("preferredGameLanguageCode"), "en-US");
}

TEST_F(PreferencesAccessorsTest, PlatformTextsKeepExternalPlatformsAndRefuseEmptyNames) {
  preferences->setSubscriptionVisibility(
      7, R"({"": {"A": "automatic"}, "zarn": {"B": "dontSync"}, "steam": {"A": "forceEnable"}})");
  EXPECT_EQ(parseJsonFile(constants::userConfigurationFilePath())->getValue<std::string>("subscriptionVisibility_7"),
            R"({"steam":{"A":"forceEnable"}})");
  preferences->setSubscriptionVisibility(7, "not json");
  EXPECT_EQ(text(preferences->subscriptionVisibility(7)), R"({"steam":{"A":"forceEnable"}})");
  EXPECT_FALSE(preferences->subscriptionVisibility(8));

  preferences->setCloseExternalClientAfterGameIsQuit(R"({"steam": true, "generic": true, "": true})");
  EXPECT_EQ(preferences->closeExternalClientAfterGameIsQuit(), R"({"steam":true})");
  EXPECT_TRUE(preferences->shouldCloseExternalClientAfterGameIsQuit(fundamentals::SupportedPlatform("steam")));
  EXPECT_FALSE(preferences->shouldCloseExternalClientAfterGameIsQuit(fundamentals::SupportedPlatform("epic")));
}

TEST_F(PreferencesAccessorsTest, TheSignedInUserIsMirroredInTheLegacyStoreAndLoggedOnChangeOnly) {
  {
    LogCapture log;
    preferences->setUsername("ada");
    preferences->setUserId("42");
    EXPECT_THAT(log.lines(), HasSubstr("username"));
  }
  LegacyUserSetting legacyName("username", std::string());
  LegacyUserSetting legacyId("userId", std::string());
  EXPECT_EQ(legacyName.read(), "ada");
  EXPECT_EQ(legacyId.read(), "42");
  LogCapture again;
  preferences->setUsername("ada");
  EXPECT_THAT(again.lines(), Not(HasSubstr("setting username")));
}

}  // namespace
