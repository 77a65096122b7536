#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTime>

#include "communication/action_publisher.h"
#include "communication/client_actions.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/settings_view.h"
#include "frontend_communication/tests/page_test_support.h"
#include "preferences/preferences.h"
#include "preferences/tests/settings_files.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/log_capture.h"

namespace tavrel::frontend_communication {
namespace {

using preferences::Preferences;
using testing::HasSubstr;
using testing::Not;
using namespace testing_support;
using Location = Preferences::NotificationLocation;

[[maybe_unused]] const bool settingsViewLogging = test_support::startTestLoggerBeforeTests({});

constexpr std::uint64_t settingsUser = 4242;

class SettingsPage : public testing::Test {
protected:
  void SetUp() override {
    drainBus();
    preferences::test_helpers::removeSettingsFiles();
    preferences_ = preferences::internals::makeFreshPreferences();
    view_ = std::make_unique<SettingsView>(page_, *preferences_, [] { return settingsUser; });
    dispatcher_.registerPageHandler(*view_);
    QObject::connect(view_.get(), &SettingsView::failedToPersistSetting,
                     [this](const std::string& key) { signals_.push_back("failed:" + key); });
    QObject::connect(view_.get(), &SettingsView::installationPathChanged,
                     [this](const std::string& path) { signals_.push_back("installationPath:" + path); });
    QObject::connect(view_.get(), &SettingsView::bandwidthLimitValueChanged, [this](const OptionalBytesPerSecond& v) {
      signals_.push_back("bandwidth:" + (v ? std::to_string(v->bytesPs()) : std::string("none")));
    });
    QObject::connect(view_.get(), &SettingsView::notifDownloadStatusChanged, [this](bool desktop) {
      signals_.push_back(std::string("downloadStatus:") + (desktop ? "1" : "0"));
    });
    QObject::connect(view_.get(), &SettingsView::showBrowseDefaultInstallPath,
                     [this](const BrowsePathRequestPointer& request) { requests_.push_back(request); });
    QObject::connect(view_.get(), &SettingsView::subscriptionVisibilityChanged,
                     [this](const preferences::SubscriptionVisibilityChanges& changes) {
                       signals_.push_back("subscriptions:" + std::to_string(changes.size()));
                     });
  }
  void TearDown() override {
    dispatcher_.clear();
    view_.reset();
    preferences::test_helpers::removeSettingsFiles();
  }

  // Sends "UpdateSetting" with the key and value JSON texts; returns the log lines.
  std::string update(const std::string& key, const std::string& value) {
    page_.texts.clear();
    recorder_.actions.clear();
    signals_.clear();
    test_support::LogCapture log;
    dispatcher_.dispatch(R"({"Command":"UpdateSetting","Arguments":{"key":)" + key +
                         (value.empty() ? "" : R"(,"value":)" + value) + "}}");
    drainBus();
    return log.lines();
  }
  Poco::JSON::Object::Ptr sentSettings() const {
    if (page_.texts.size() != 1) throw std::runtime_error("expected one page message");
    const auto message = parsedObject(page_.texts[0]);
    if (message->getValue<std::string>("Command") != "SetSettingsData") throw std::runtime_error("not settings");
    return message->getObject("Arguments");
  }
  const SettingChangedMetricsAction& metrics() const { return recorder_.only<SettingChangedMetricsAction>(); }
  // The settings as a new process would read them from the files.
  std::unique_ptr<Preferences> reread() const { return preferences::internals::makeFreshPreferences(); }

  RecordingPage page_;
  ActionRecorder recorder_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<SettingsView> view_;
  MessageFromBrowserDispatcher dispatcher_;
  std::vector<std::string> signals_;
  std::vector<BrowsePathRequestPointer> requests_;
};

TEST_F(SettingsPage, SettingsObjectHasEveryKeyInItsForm) {
  preferences_->setBandwidthLimitScheduleStart(QTime(7, 5));
  preferences_->setBandwidthLimitScheduleStop(QTime(21, 30));
  preferences_->setNotifWishlist(Location::Overlay, false);
  preferences_->setNotifWishlist(Location::Desktop, true);
  preferences_->setSubscriptionVisibility(settingsUser, R"({"xboxone":{"gamepass":"visible"}})");
  communication::ActionPublisher publisher;
  publisher.publishAction<communication::SendAllSettingsAction>();
  drainBus();
  const auto settings = sentSettings();
  EXPECT_EQ(settings->size(), 35u + 18u);
  EXPECT_EQ(settings->getValue<std::string>("bandwidthLimitScheduleStart"), "07:05");
  EXPECT_EQ(settings->getValue<std::string>("bandwidthLimitScheduleStop"), "21:30");
  EXPECT_EQ(settings->getValue<std::string>("languageCode"), "en-US");
  EXPECT_TRUE(settings->getValue<bool>("sendBugReports"));
  EXPECT_EQ(settings->getObject("closeExternalClientAfterGameIsQuit")->size(), 0u);
  EXPECT_EQ(settings->getObject("subscriptionVisibility")->getObject("xboxone")->getValue<std::string>("gamepass"),
            "visible");
  const auto wishlist = settings->getObject("notifWishlist");
  EXPECT_TRUE(wishlist->getValue<bool>("desktop"));
  EXPECT_FALSE(wishlist->getValue<bool>("overlay"));
  for (const char* key : {"notifChatMessage", "notifSoundDreamlist", "whenClosingMainWindow", "whenLaunchingGame",
                          "whenMinimizingMainWindow", "extrasPath", "temporaryUpdatePath", "launchOnStartup", "skinId",
                          "overlaySuppressOtherGameInvites", "store", "startingPage", "defaultInstallPath"})
    EXPECT_TRUE(settings->has(key)) << key;
}

struct StoredCase {
  std::string key;
  std::string value;
  std::function<std::string(const Preferences&)> read;
  std::string expected;
};

TEST_F(SettingsPage, UpdatesReachTheSettingsFiles) {
  const auto flag = [](bool (Preferences::*reader)() const) {
    return [reader](const Preferences& p) { return std::string((p.*reader)() ? "true" : "false"); };
  };
  const std::vector<StoredCase> cases{
      {R"("languageCode")", R"("de-DE")", [](const Preferences& p) { return p.language().code(); }, "de-DE"},
      {R"("preferredGameLanguageCode")", R"("fr-FR")",
       [](const Preferences& p) { return p.preferredGameLanguage().code(); }, "fr-FR"},
      {R"("store")", R"("none")", [](const Preferences& p) { return p.store().value; }, "none"},
      {R"("startingPage")", R"("store")", [](const Preferences& p) { return p.startingPage(); }, "store"},
      {R"("bandwidthLimitScheduleStart")", R"("06:45")",
       [](const Preferences& p) { return p.bandwidthLimitScheduleStart().toString("HH:mm").toStdString(); }, "06:45"},
      {R"("whenLaunchingGame")", R"("minimizeToTray")",
       [](const Preferences& p) { return fundamentals::string_algorithms::toString(p.whenLaunchingGame()); },
       "minimizeToTray"},
      {R"("skinId")", R"("any")", [](const Preferences& p) { return p.skinId(); }, "any"},
      {R"("featureOverlay")", "false", flag(&Preferences::featureOverlay), "false"},
      {R"("keepLoggedIn")", "false", flag(&Preferences::keepLoggedIn), "false"},
      {R"("limitBandwidth")", "true", flag(&Preferences::limitBandwidth), "true"},
      {R"("notifSoundVolume")", "77", [](const Preferences& p) { return std::to_string(p.notifSoundVolume()); }, "77"},
      {R"("bandwidthLimitValue")", "2048",
       [](const Preferences& p) { return std::to_string(p.bandwidthLimitValue()->bytesPs()); }, "2048"},
      {R"("extrasPath")", R"("/extras/here")", [](const Preferences& p) { return *p.extrasDirectoryPath(); },
       "/extras/here"},
      {R"("notifFriendOnline")", R"({"desktop":false,"overlay":true})",
       [](const Preferences& p) {
         return std::to_string(p.notifFriendOnline(Location::Desktop)) +
                std::to_string(p.notifFriendOnline(Location::Overlay));
       },
       "01"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.key);
    update(testCase.key, testCase.value);
    EXPECT_EQ(testCase.read(*reread()), testCase.expected);
    EXPECT_EQ(metrics().change()->getValue<std::string>("key"),
              parsedObject("{\"k\":" + testCase.key + "}")->getValue<std::string>("k"));
    EXPECT_FALSE(metrics().change()->has("oldValue"));
    EXPECT_NO_THROW(sentSettings());
    EXPECT_TRUE(std::none_of(signals_.begin(), signals_.end(), [](const auto& s) { return s.starts_with("failed:"); }));
  }
}

TEST_F(SettingsPage, ChangesAnnounceThemselves) {
  update(R"("defaultInstallPath")", R"("/games")");
  EXPECT_EQ(signals_, (std::vector<std::string>{"installationPath:/games"}));
  EXPECT_EQ(reread()->libraryPath(), "/games");

  update(R"("bandwidthLimitValue")", "0");
  EXPECT_EQ(signals_, (std::vector<std::string>{"bandwidth:none"}));
  EXPECT_EQ(sentSettings()->getValue<unsigned>("bandwidthLimitValue"), 0u);

  update(R"("notifDownloadStatus")", R"({"desktop":true,"overlay":false})");
  EXPECT_EQ(signals_, (std::vector<std::string>{"downloadStatus:1"}));

  update(R"("subscriptionVisibility")", R"("{\"xboxone\":{\"gamepass\":\"hidden\"}}")");
  EXPECT_EQ(signals_, (std::vector<std::string>{"subscriptions:0"}));
  EXPECT_TRUE(metrics().change()->isNull("oldValue"));
  EXPECT_TRUE(metrics().change()->has("oldValue"));
  update(R"("subscriptionVisibility")", R"("{\"xboxone\":{\"gamepass\":\"visible\"}}")");
  EXPECT_EQ(signals_, (std::vector<std::string>{"subscriptions:1"}));
  EXPECT_THAT(metrics().change()->getValue<std::string>("oldValue"), HasSubstr("hidden"));

  update(R"("closeExternalClientAfterGameIsQuit")", R"("{\"steam\":true}")");
  EXPECT_EQ(metrics().change()->getValue<std::string>("oldValue"), "{}");
  EXPECT_TRUE(reread()->shouldCloseExternalClientAfterGameIsQuit(fundamentals::SupportedPlatform("steam")));
}

TEST_F(SettingsPage, RunAtStartupAndProblemReports) {
  update(R"("launchOnStartup")", "true");
  EXPECT_TRUE(reread()->runAtStartup());
  update(R"("launchOnStartup")", "false");
  EXPECT_FALSE(reread()->runAtStartup());

  update(R"("sendBugReports")", "false");
  EXPECT_TRUE(reread()->problemReportsDisallowed());
  EXPECT_FALSE(sentSettings()->getValue<bool>("sendBugReports"));
  test_support::LogCapture log;
  problem_reporter::legacy::ProblemReporter::Instance().pageTokenLoopDetected("settings test");
  EXPECT_THAT(log.lines(), HasSubstr("Not sending problem report as the user has disabled it."));
  update(R"("sendBugReports")", "true");
  EXPECT_FALSE(reread()->problemReportsDisallowed());
}

TEST_F(SettingsPage, FailedStoresAreReportedWithoutMetrics) {
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{R"("notifSoundVolume")", "300"},
                                                        {R"("notifChatMessage")", R"({"desktop":false})"},
                                                        {R"("bandwidthLimitScheduleStop")", R"("25:00")"},
                                                        {R"("whenClosingMainWindow")", R"("hide")"},
                                                        {R"("languageCode")", R"("xx-XX")"},
                                                        {R"("featureOverlay")", ""}}) {
    SCOPED_TRACE(key);
    const auto lines = update(key, value);
    EXPECT_THAT(lines, HasSubstr("Error while handling 'UpdateSetting' command for key '"));
    EXPECT_EQ(signals_,
              (std::vector<std::string>{"failed:" + parsedObject("{\"k\":" + key + "}")->getValue<std::string>("k")}));
    EXPECT_TRUE(recorder_.actions.empty());
    EXPECT_NO_THROW(sentSettings());
  }
  EXPECT_TRUE(reread()->notifChatMessage(Location::Desktop));
  EXPECT_EQ(reread()->bandwidthLimitScheduleStop().toString("HH:mm").toStdString(), "19:00");
}

TEST_F(SettingsPage, CommandsThatNameNoSettingChangeNothing) {
  for (const std::string key : {R"("userPresence")", R"("overlaySuppressOtherGameInvites")", "null"}) {
    SCOPED_TRACE(key);
    EXPECT_THAT(update(key, "true"), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
    EXPECT_TRUE(page_.texts.empty());
    EXPECT_TRUE(recorder_.actions.empty());
  }
  page_.texts.clear();
  test_support::LogCapture log;
  dispatcher_.dispatch(R"({"Command":"UpdateSetting","Arguments":{"value":1}})");
  dispatcher_.dispatch(R"({"Command":"UpdateSetting"})");
  EXPECT_THAT(log.lines(), HasSubstr("Frontend's command to update settings doesn't have 'key' parameter. Arguments: "
                                     "{\"value\":1}."));
  EXPECT_TRUE(page_.texts.empty());
}

TEST_F(SettingsPage, NullPathsFallBackToTheirDefaults) {
  update(R"("extrasPath")", R"("/extras")");
  update(R"("extrasPath")", "null");
  EXPECT_NE(sentSettings()->getValue<std::string>("extrasPath"), "/extras");
  update(R"("temporaryUpdatePath")", R"("")");
  EXPECT_THAT(sentSettings()->getValue<std::string>("temporaryUpdatePath"), HasSubstr("!Temp"));
}

TEST_F(SettingsPage, FolderChoicesStoreTheChosenFolder) {
  page_.texts.clear();
  dispatcher_.dispatch(R"({"Command":"BrowseExtrasPathSetting"})");
  dispatcher_.dispatch(R"({"Command":"BrowseDefaultInstallPathSetting","Arguments":{}})");
  dispatcher_.dispatch(R"({"Command":"BrowseTemporaryUpdatePathSetting"})");
  ASSERT_EQ(requests_.size(), 3u);
  EXPECT_EQ(requests_[0]->title, "Select a directory for other downloads");
  EXPECT_EQ(requests_[1]->title, "Select a directory for default installation path");
  EXPECT_EQ(requests_[2]->title, "Select a directory for temporary update files");
  for (const auto& request : requests_) EXPECT_EQ(request->kind, 1);
  EXPECT_TRUE(page_.texts.empty());

  requests_[1]->callback("/chosen/library");
  drainBus();
  EXPECT_EQ(reread()->libraryPath(), "/chosen/library");
  EXPECT_EQ(signals_, (std::vector<std::string>{"installationPath:/chosen/library"}));
  EXPECT_EQ(metrics().change()->getValue<std::string>("key"), "defaultInstallPath");
  EXPECT_EQ(metrics().change()->getValue<std::string>("value"), "/chosen/library");
  EXPECT_EQ(sentSettings()->getValue<std::string>("defaultInstallPath"), "/chosen/library");

  recorder_.actions.clear();
  requests_[0]->callback("/chosen/extras");
  drainBus();
  EXPECT_EQ(*reread()->extrasDirectoryPath(), "/chosen/extras");
  EXPECT_EQ(metrics().change()->getValue<std::string>("key"), "extrasPath");
}

}  // namespace
}  // namespace tavrel::frontend_communication
