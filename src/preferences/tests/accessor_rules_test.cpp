#include "preferences/client_settings_rules.h"
#include "preferences/platform_settings.h"
#include "preferences/window_behaviour.h"

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "preferences/setting.h"
#include "preferences/storage_policy.h"
#include "preferences/tests/settings_files.h"
#include "preferences/user_settings_helper.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTime>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using fundamentals::SupportedPlatform;
using fundamentals::language::Language;
using tavrel::preferences::test_helpers::parseJsonFile;
using tavrel::preferences::test_helpers::removeWithCopies;
using tavrel::test_support::LogCapture;
using test_support::writeTextFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using UserText = Setting<std::string, AlwaysCachePolicy, LocalStoragePolicy>;
using SystemText = Setting<std::string, AlwaysCachePolicy, SystemStoragePolicy>;

class AccessorRulesTest : public ::testing::Test {
protected:
  void SetUp() override { removeFiles(); }
  void TearDown() override { removeFiles(); }
  static void removeFiles() {
    removeWithCopies({constants::userConfigurationFilePath(), constants::globalConfigurationFilePath()});
  }
  static Poco::JSON::Object::Ptr userFile() { return parseJsonFile(constants::userConfigurationFilePath()); }
};

// Window behaviour choices.

TEST_F(AccessorRulesTest, ChoicesReadTheirDefaultsAndFallBackFromUnknownNames) {
  UserText closing("whenClosingMainWindow", "minimizeToTray");
  UserText launching("whenLaunchingGame", "doNothing");
  UserText minimizing("whenMinimizingMainWindow", "minimizeToTaskbar");
  LogCapture quiet;
  EXPECT_EQ(internals::readWhenClosingMainWindow(closing), WhenClosingMainWindow::MinimizeToTray);
  EXPECT_EQ(internals::readWhenLaunchingGame(launching), WhenLaunchingGame::DoNothing);
  EXPECT_EQ(internals::readWhenMinimizingMainWindow(minimizing), WhenMinimizingMainWindow::MinimizeToTaskbar);
  EXPECT_THAT(quiet.lines(), Not(HasSubstr("is not known")));

  writeTextFile(constants::userConfigurationFilePath(), R"({"whenClosingMainWindow": "MinimizeToTray"})");
  UserText fresh("whenClosingMainWindow", "minimizeToTray");
  LogCapture log;
  EXPECT_EQ(internals::readWhenClosingMainWindow(fresh), WhenClosingMainWindow::MinimizeToTray);
  EXPECT_THAT(log.lines(), HasSubstr("Preference action to perform when closing main window, 'MinimizeToTray', is "
                                     "not known. Using default value (minimizeToTray)."));
  EXPECT_EQ(userFile()->getValue<std::string>("whenClosingMainWindow"), "MinimizeToTray");
}

TEST_F(AccessorRulesTest, ChoiceNamesDescriptionsAndNumbers) {
  using Traits = fundamentals::enum_traits::EnumTraits<WhenLaunchingGame>;
  UserText launching("whenLaunchingGame", "doNothing");
  launching.write(Traits::toValueName(WhenLaunchingGame::MinimizeToTaskbar));
  EXPECT_EQ(userFile()->getValue<std::string>("whenLaunchingGame"), "minimizeToTaskbar");
  EXPECT_EQ(static_cast<int>(internals::readWhenLaunchingGame(launching)), 1);
  EXPECT_EQ(static_cast<int>(toWhenMinimizingMainWindow("minimizeToTaskbar")), 0);
  EXPECT_THROW(toWhenClosingMainWindow("minimizeToTaskbar"), std::logic_error);
  try {
    (void)Traits::toValueName(static_cast<WhenLaunchingGame>(3));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("WhenLaunchingGame(3)"));
  }
  std::ostringstream stream;
  stream << WhenClosingMainWindow::ExitTavrel;
  EXPECT_EQ(stream.str(), "exitTavrel");
  EXPECT_EQ(fmt::format("{:d}", WhenClosingMainWindow::ExitTavrel), "exit ZARN TAVREL");
  EXPECT_EQ(fmt::format("{:f}", WhenMinimizingMainWindow::MinimizeToTray), "1 (minimize to tray)");
}

// Per-platform JSON settings.

TEST_F(AccessorRulesTest, StoredPlatformTextsKeepExternalPlatformsOnly) {
  LogCapture log;
  EXPECT_EQ(internals::subscriptionVisibilityToStore(R"({"zarn": {}, "steam": {"a": "automatic"}})", 7),
            R"({"steam":{"a":"automatic"}})");
  EXPECT_THAT(log.lines(), HasSubstr("Unsupported external platform to change subscription visibility for: zarn."));
  EXPECT_EQ(internals::closeExternalClientToStore(R"({"steam": true, "generic": true})"), R"({"steam":true})");
  EXPECT_FALSE(internals::subscriptionVisibilityToStore("not json", 7));
  EXPECT_FALSE(internals::closeExternalClientToStore("[1]"));
  EXPECT_THAT(log.lines(), HasSubstr("Couldn't deserialize 'not json' settings string into JSON"));
}

TEST_F(AccessorRulesTest, AMemberWithoutAPlatformNameIsRefusedSoThatTheTextStaysReadable) {
  LogCapture log;
  const auto stored = internals::subscriptionVisibilityToStore(R"({"": {"a": "automatic"}, "steam": {}})", 7);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, R"({"steam":{}})");
  EXPECT_THAT(log.lines(), HasSubstr("Unknown platform '' in the subscriptionVisibility settings JSON for user 7."));
  EXPECT_NO_THROW(parseSubscriptionVisibility(*stored));
  EXPECT_EQ(internals::closeExternalClientToStore(R"({"": true, "epic": false})"), R"({"epic":false})");
  EXPECT_THROW(parseSubscriptionVisibility(R"({"": {}})"), error_handling::TracedError);
}

TEST_F(AccessorRulesTest, ClosingExternalClients) {
  EXPECT_FALSE(internals::shouldCloseExternalClient("{}", SupportedPlatform("steam")));
  EXPECT_TRUE(internals::shouldCloseExternalClient(R"({"steam": true})", SupportedPlatform("steam")));
  EXPECT_FALSE(internals::shouldCloseExternalClient(R"({"steam": true})", SupportedPlatform("epic")));
  EXPECT_FALSE(internals::shouldCloseExternalClient(R"({"steam": null})", SupportedPlatform("steam")));
  EXPECT_FALSE(internals::shouldCloseExternalClient("broken", SupportedPlatform("steam")));

  const auto changes = closeExternalClientChanges(R"({"steam": true})", R"({"epic": true})");
  EXPECT_EQ(changes,
            (CloseExternalClientChanges{{SupportedPlatform("epic"), true}, {SupportedPlatform("steam"), false}}));
  EXPECT_TRUE(closeExternalClientChanges(R"({"steam": true})", R"({"steam": true})").empty());
  EXPECT_THROW(closeExternalClientChanges("x", "{}"), error_handling::TracedError);
}

struct VisibilityCase {
  std::string name;
  std::string oldText;
  std::string newText;
  SubscriptionVisibilityChanges expected;
};

void PrintTo(const VisibilityCase& test, std::ostream* out) { *out << test.name; }

class VisibilityChangesTest : public AccessorRulesTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(VisibilityChangesTest, ReportsChangedSubscriptionsOfKnownPlatforms) {
  EXPECT_EQ(subscriptionVisibilityChanges(GetParam().oldText, GetParam().newText), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VisibilityChangesTest,
    ::testing::Values(VisibilityCase{"FromNothing", "{}", R"({"steam": {"A": "automatic"}})", {}},
                      VisibilityCase{"ChangedAndRemoved",
                                     R"({"steam": {"A": "forceEnable", "B": "dontSync"}})",
                                     R"({"steam": {"A": "automatic"}})",
                                     {{SupportedPlatform("steam"), {{"A", "automatic"}, {"B", std::nullopt}}}}},
                      VisibilityCase{"AllRemoved", R"({"steam": {"A": "automatic"}})", R"({"steam": {}})", {}},
                      VisibilityCase{"PlatformGone", R"({"steam": {"A": "automatic"}})", "{}", {}},
                      VisibilityCase{"SentinelMeansRemoved",
                                     R"({"epic": {"A": "automatic"}})",
                                     R"({"epic": {"A": "----"}})",
                                     {{SupportedPlatform("epic"), {{"A", std::nullopt}}}}},
                      VisibilityCase{
                          "Unchanged", R"({"epic": {"A": "automatic"}})", R"({"epic": {"A": "automatic"}})", {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccessorRulesTest, ParsingSubscriptionVisibility) {
  const std::string text = R"({"steam": {"A": "automatic"}, "epic": {}})";
  EXPECT_EQ(parseSubscriptionVisibility(text).size(), 2u);
  EXPECT_EQ(parseSubscriptionVisibility(text, SupportedPlatform("steam")),
            (SubscriptionVisibility{{"A", "automatic"}}));
  EXPECT_TRUE(parseSubscriptionVisibility(text, SupportedPlatform("gog")).empty());
  EXPECT_THROW(parseSubscriptionVisibility(R"({"steam": 5})"), error_handling::TracedError);
  EXPECT_THROW(parseSubscriptionVisibility(R"({"steam": null})", SupportedPlatform("steam")),
               error_handling::TracedError);
  EXPECT_THROW(parseSubscriptionVisibility("nope"), error_handling::TracedError);
  EXPECT_EQ(internals::perUserKey("subscriptionVisibility", 18446744073709551615ull),
            "subscriptionVisibility_18446744073709551615");
}

// Languages, window position and the signed-in user.

struct LanguageCase {
  std::string stored;
  std::string clientCode;
  bool warns;
};

void PrintTo(const LanguageCase& test, std::ostream* out) { *out << "'" << test.stored << "'"; }

class StoredLanguageTest : public AccessorRulesTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(StoredLanguageTest, ReadsSupportedLanguagesAndFallsBackOtherwise) {
  LogCapture log;
  EXPECT_EQ(internals::clientLanguageFrom(GetParam().stored).code(), GetParam().clientCode);
  EXPECT_EQ(internals::preferredGameLanguageFrom(GetParam().stored, "en-US").code(), GetParam().clientCode);
  EXPECT_EQ(log.lines().find("is no language code") != std::string::npos, GetParam().warns);
}

INSTANTIATE_TEST_SUITE_P(Languages, StoredLanguageTest,
                         ::testing::Values(LanguageCase{"", "en-US", false}, LanguageCase{"de", "de-DE", false},
                                           LanguageCase{"pl-PL", "pl-PL", false}, LanguageCase{"cs-CZ", "en-US", false},
                                           LanguageCase{"xx", "en-US", true}));

TEST_F(AccessorRulesTest, UnsupportedLanguagesAreStoredAsTheDefault) {
  LogCapture log;
  EXPECT_EQ(internals::clientLanguageToStore(Language("cs-CZ"), "en-US"), "en-US");
  EXPECT_THAT(log.lines(), HasSubstr("Attempted to set Tavrel language to unsupported language 'Czech' (cs-CZ)."));
  EXPECT_EQ(internals::clientLanguageToStore(Language("pl-PL"), "en-US"), "pl-PL");
  EXPECT_EQ(internals::preferredGameLanguageToStore(Language("cs-CZ"), "en-US"), "en-US");
  EXPECT_THAT(log.lines(), HasSubstr("Attempted to set preferred game language to a not supported language Czech"));

  int supported = 0;
  for (const auto& row : fundamentals::language::allLanguageDetails()) {
    if (fundamentals::language::isSupportedClientLanguage(Language(row.standardCode()))) ++supported;
  }
  EXPECT_EQ(supported, 15);
  EXPECT_FALSE(fundamentals::language::isSupportedClientLanguage(Language::NeutralLanguage));
}

TEST_F(AccessorRulesTest, AnOutOfRangeWindowPositionIsRepaired) {
  writeTextFile(constants::userConfigurationFilePath(), R"({"window.x": 4294967295, "window.y": 5, "other": 1})");
  Setting<std::int32_t, AlwaysCachePolicy, LocalStoragePolicy> x("window.x", std::numeric_limits<std::int32_t>::min());
  EXPECT_ANY_THROW(x.read());
  makeMainWindowPositionSignedInt();
  EXPECT_EQ(x.read(), std::numeric_limits<std::int32_t>::min());
  const auto stored = userFile();
  EXPECT_EQ(stored->getValue<std::int64_t>("window.x"), -2147483648LL);
  EXPECT_EQ(stored->getValue<std::int64_t>("window.y"), -2147483648LL);
  EXPECT_EQ(stored->getValue<int>("other"), 1);
}

TEST_F(AccessorRulesTest, TheSignedInUserIsMirroredInTheLegacyStoreAndLoggedOnChangeOnly) {
  const std::string name = "user-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  {
    LogCapture log;
    internals::writeLegacyUserValue("username", name);
    EXPECT_THAT(log.lines(), HasSubstr("username"));
  }
  LogCapture again;
  internals::writeLegacyUserValue("username", name);
  EXPECT_THAT(again.lines(), Not(HasSubstr("setting username")));
  Setting<std::string, AlwaysCachePolicy, legacy::UserStoragePolicy> mirror("username", std::string());
  EXPECT_EQ(mirror.read(), name);
}

// Client settings.

TEST_F(AccessorRulesTest, ClearingATextSettingTwiceDoesNothingTheSecondTime) {
  SystemText temporary("temporaryUpdatePath", std::string());
  internals::clearOrWrite(temporary, std::string("/scratch"));
  EXPECT_EQ(internals::temporaryUpdatePathFrom(temporary.read()), "/scratch");
  internals::clearOrWrite(temporary, std::string());
  EXPECT_FALSE(temporary.has());
  EXPECT_EQ(internals::temporaryUpdatePathFrom(temporary.read()),
            fundamentals::path_algorithms::appendPath(constants::userRootPath(), "!Temp"));
  EXPECT_NO_THROW(internals::clearOrWrite(temporary, std::nullopt));
  UserText campaign("campaignParamsForLogIn", std::string());
  EXPECT_NO_THROW(internals::clearOrWrite(campaign, std::nullopt));
  EXPECT_FALSE(fs::exists(constants::userConfigurationFilePath()) && userFile()->has("campaignParamsForLogIn"));
}

TEST_F(AccessorRulesTest, BandwidthScheduleStoreAndLaunchParameters) {
  EXPECT_FALSE(internals::bandwidthLimitFrom(internals::bandwidthLimitToStore(std::nullopt)));
  EXPECT_EQ(internals::bandwidthLimitFrom(10485760)->bytesPs(), 10485760u);

  EXPECT_EQ(internals::scheduleTimeText(QTime(7, 5, 59)), "07:05");
  EXPECT_EQ(internals::scheduleTimeText(QTime(19, 0)), "19:00");
  EXPECT_EQ(internals::scheduleTimeFrom("10:00"), QTime(10, 0));
  EXPECT_THROW(internals::scheduleTimeFrom("25:00"), error_handling::TracedError);

  LogCapture log;
  EXPECT_EQ(internals::storeFrom("steam"), fundamentals::storeZarnCom);
  EXPECT_THAT(log.lines(), HasSubstr("Preference store value 'steam' is not known. Using default ('zarnCom')."));
  EXPECT_EQ(internals::storeFrom("none"), fundamentals::storeNone);

  EXPECT_EQ(internals::launchParamsText({"-a", "b c"}), R"(["-a","b c"])");
  EXPECT_EQ(internals::launchParamsText({}), "[]");
  EXPECT_EQ(internals::launchParamsFrom(R"(["-a","b c"])"), (std::vector<std::string>{"-a", "b c"}));
  EXPECT_TRUE(internals::launchParamsFrom("").empty());
  EXPECT_TRUE(internals::launchParamsFrom("[]").empty());
  EXPECT_TRUE(internals::launchParamsFrom("{oops").empty());
  EXPECT_TRUE(internals::launchParamsFrom(R"({"a":1})").empty());
  EXPECT_EQ(internals::launchParamsFrom(R"(["-a",7,true])"), (std::vector<std::string>{"-a", "7", "true"}));
  EXPECT_THROW(internals::launchParamsFrom(R"(["-a",null])"), Poco::InvalidAccessException);
}

TEST_F(AccessorRulesTest, NotificationCornersVolumeAndLocations) {
  LogCapture log;
  EXPECT_EQ(internals::notificationCornerFrom("bottom_left", "top_right", internals::NotificationCorner::Desktop),
            "bottom_left");
  EXPECT_EQ(internals::notificationCornerFrom("TOP_RIGHT", "top_right", internals::NotificationCorner::Desktop),
            "top_right");
  EXPECT_EQ(internals::notificationCornerFrom("center", "bottom_right", internals::NotificationCorner::Overlay),
            "bottom_right");
  EXPECT_THAT(log.lines(), HasSubstr("Preference desktop notification position, TOP_RIGHT, is not known."));
  EXPECT_THAT(log.lines(), HasSubstr("Preference overlay notification position, center, is not known."));
  EXPECT_EQ(internals::notificationVolumeToStore(250), 100);
  EXPECT_EQ(internals::notificationVolumeToStore(100), 100);
  EXPECT_EQ(internals::notificationVolumeToStore(0), 0);
  EXPECT_NO_THROW(internals::verifyNotificationLocation(1));
  try {
    internals::verifyNotificationLocation(2);
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_THAT(error.what(), HasSubstr("Unknown notification location 2"));
  }
}

}  // namespace
