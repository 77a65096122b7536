#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_base/client_identity.h"
#include "cloud_storage/cloud_synchronization.h"
#include "frontend_communication/page_initialization.h"
#include "frontend_communication/tests/page_test_support.h"
#include "fundamentals/constants.h"
#include "fundamentals/enum_traits.h"
#include "preferences/preferences.h"
#include "preferences/tests/settings_files.h"
#include "tests/support/log_capture.h"

namespace tavrel::frontend_communication {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using namespace testing_support;

[[maybe_unused]] const bool initializationLogging = test_support::startTestLoggerBeforeTests({});

class Initialization : public testing::Test {
protected:
  void SetUp() override {
    preferences::test_helpers::removeSettingsFiles();
    preferences_ = preferences::internals::makeFreshPreferences();
    preferences_->setStartingPage("recent");
  }
  void TearDown() override { preferences::test_helpers::removeSettingsFiles(); }
  Poco::JSON::Object::Ptr initialize(const fundamentals::ProductId& productId,
                                     const fundamentals::Optional<std::string>& startPage) {
    page_.texts.clear();
    sendFrontendInitializationData(page_, *preferences_, productId, startPage, 99);
    if (page_.texts.size() != 1) throw std::runtime_error("expected one message");
    const auto message = parsedObject(page_.texts[0]);
    if (message->getValue<std::string>("Command") != "Initialize") throw std::runtime_error("not Initialize");
    return message->getObject("Arguments");
  }
  RecordingPage page_;
  std::unique_ptr<preferences::Preferences> preferences_;
};

TEST_F(Initialization, StartPageFollowsLauncherModeThenTheCallerThenTheSetting) {
  const auto plain = initialize(fundamentals::ProductId::Empty, fundamentals::nullopt);
  EXPECT_EQ(plain->getValue<std::string>("StartupPage"), "recent");
  EXPECT_FALSE(plain->has("StartupPageGameId"));
  EXPECT_EQ(initialize(fundamentals::ProductId::Empty, std::string("store"))->getValue<std::string>("StartupPage"),
            "store");
  test_support::LogCapture log;
  const auto launcher = initialize(fundamentals::ProductId("1207"), std::string("store"));
  EXPECT_EQ(launcher->getValue<std::string>("StartupPage"), "game_view");
  EXPECT_EQ(launcher->getValue<std::string>("StartupPageGameId"), "1207");
  EXPECT_THAT(log.lines(), HasSubstr("Launcher mode: using game id 1207."));
}

TEST_F(Initialization, CarriesEndpointsIdentityLanguagesAndSettings) {
  const auto arguments = initialize(fundamentals::ProductId::Empty, fundamentals::nullopt);
  const auto endpoints = arguments->getObject("Endpoints");
  EXPECT_EQ(endpoints->size(), 20u);
  for (const char* key : {"Zarn", "Api", "Auth", "RemoteConfigurationHost", "Catalog", "TavrelPromos"}) {
    EXPECT_TRUE(endpoints->has(key)) << key;
    EXPECT_THAT(endpoints->getValue<std::string>(key), StartsWith("http")) << key;
  }
  EXPECT_EQ(arguments->getValue<std::string>("ClientId"), fundamentals::constants::environment::tavrelClientClientId());
  EXPECT_THAT(arguments->getValue<std::string>("ChangelogBasePath"), HasSubstr("changelogs"));
  const auto versions = arguments->getObject("ClientVersions");
  const auto version = client_base::tavrelVersion();
  EXPECT_EQ(versions->getValue<unsigned>("Major"), version.majorNumber());
  EXPECT_EQ(versions->getValue<unsigned>("Minor"), version.minorNumber());
  EXPECT_EQ(versions->getValue<unsigned>("Build"), version.patchNumber());
  EXPECT_EQ(versions->getValue<unsigned>("Compilation"), version.buildNumber());
  const auto languages = arguments->getArray("Languages");
  ASSERT_EQ(languages->size(), 85u);
  const auto first = languages->getObject(0);
  EXPECT_TRUE(first->has("EnglishName") && first->has("NativeName") && first->has("Code"));
  EXPECT_EQ(arguments->getObject("SettingsData")->getValue<std::string>("startingPage"), "recent");
}

TEST(PageFragments, CloudSynchronizationInWholeSeconds) {
  using TimePoint = cloud_storage::CloudSynchronization::TimePoint;
  fundamentals::JsonMessageBuilder::JsonObject synced;
  addCloudSynchronization(
      synced,
      cloud_storage::CloudSynchronization(fundamentals::ProductId("1"),
                                          TimePoint(std::chrono::microseconds(1'700'000'000'900'000))),
      true);
  EXPECT_EQ(synced.toString(),
            R"({"isCloudStorageSupported":true,"lastSyncFailure":null,"lastSyncSuccess":1700000000})");
  fundamentals::JsonMessageBuilder::JsonObject never;
  addCloudSynchronization(never, cloud_storage::CloudSynchronization(fundamentals::ProductId("1")), false);
  addOverlayInfo(never, true);
  EXPECT_EQ(never.toString(), R"({"isCloudStorageSupported":false,"isOverlaySupported":true,)"
                              R"("lastSyncFailure":null,"lastSyncSuccess":null})");
}

TEST(WindowNames, ExactNamesAndPrefixes) {
  EXPECT_TRUE(isMainWindow("mainWindow"));
  EXPECT_FALSE(isMainWindow("MainWindow"));
  EXPECT_FALSE(isMainWindow("mainWindow2"));
  EXPECT_TRUE(isRecentCustomizationWindow("recentViewCustomizationWindow"));
  EXPECT_TRUE(isChatWindow("tavrelChatWindow"));
  EXPECT_TRUE(isCloudSyncQuotaExceededWindow("cloudSyncQuotaExceededWindow"));
  EXPECT_TRUE(isGameEditWindow("GAMEEDITWINDOW_zarn_1"));
  EXPECT_TRUE(isGameConfigWindow("gameConfigWindow"));
  EXPECT_FALSE(isGameConfigWindow("xgameConfigWindow"));
  EXPECT_TRUE(isPlatformDisconnectPromptWindow("platformDisconnectPrompt-steam"));
  EXPECT_TRUE(isPlatformConflictPromptWindow("platformconflictprompt"));
  EXPECT_TRUE(isPluginFeaturePromptWindow("pluginFeaturesPrompt_gog"));
  EXPECT_FALSE(isPluginFeaturePromptWindow("pluginFeaturePrompt_gog"));
}

TEST(LoginTypesText, BothWaysExactly) {
  EXPECT_EQ(toLoginTypes("login"), LoginTypes::Login);
  EXPECT_EQ(toLoginTypes("register"), LoginTypes::Register);
  EXPECT_EQ(fundamentals::string_algorithms::toString(LoginTypes::Register), "register");
  try {
    toLoginTypes("Login");
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unrecognized LoginTypes value: Login");
  }
  try {
    fundamentals::string_algorithms::toString(static_cast<LoginTypes>(2));
    FAIL() << "named";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type LoginTypes(2) to its weak type "
                 "mapping.");
  }
}

}  // namespace
}  // namespace tavrel::frontend_communication
