#include <chrono>
#include <string>
#include <vector>

#include <Poco/JSON/Array.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "communication/client_actions.h"
#include "communication/send_command_error_message_action.h"
#include "frontend_communication/command_error_message_sender.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/navigation_messages.h"
#include "frontend_communication/self_update_and_statistics_messages.h"
#include "frontend_communication/tests/page_test_support.h"
#include "statistics/histogram_statistics_actions.h"
#include "tests/support/log_capture.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::GameReleaseKey;
using testing::HasSubstr;
using namespace testing_support;

[[maybe_unused]] const bool navigationLogging = test_support::startTestLoggerBeforeTests({});

class PageMessages : public testing::Test {
protected:
  void SetUp() override { drainBus(); }
  // The page messages that the published actions produced.
  template <typename... Actions>
  std::vector<std::string> deliver(std::unique_ptr<Actions>... actions) {
    page_.texts.clear();
    (publisher_.publishAction(std::move(actions)), ...);
    drainBus();
    return page_.texts;
  }
  RecordingPage page_;
  communication::ActionPublisher publisher_;
};

TEST_F(PageMessages, NavigationRequestsAndFrameLoads) {
  NavigationMessageSender navigation(page_);
  using namespace communication;
  const auto texts = deliver(
      std::make_unique<SendLoadEventAction>(FrameLoadEventData::CreateLoadEndData(1, "main", "https://a/", 404)),
      std::make_unique<SendLoadEventAction>(
          FrameLoadEventData::CreateLoadRedirectData(3000000000LL, "", "https://a/", "")),
      std::make_unique<SendLoadEventAction>(FrameLoadEventData(FrameLoadEvent::LoadStart, 2, "f", "u", 200, "r")),
      std::make_unique<ShowLoginFormAction>(fundamentals::nullopt),
      std::make_unique<ShowRegisterFormAction>(GameReleaseKey("zarn_5")),
      std::make_unique<ShowStoreAction>(std::string()), std::make_unique<ShowStoreAction>(fundamentals::nullopt),
      std::make_unique<SendCampaignPayloadUpdateAction>(fundamentals::nullopt),
      std::make_unique<SendCampaignPayloadUpdateAction>("utm=1"), std::make_unique<ShowOfflinePageAction>(),
      std::make_unique<ShowRedeemPageAction>(), std::make_unique<ShowFriendsWindowAction>(),
      std::make_unique<ShowMessagesWindowAction>(), std::make_unique<ShowSettingsWindowAction>(),
      std::make_unique<ShowDownloadsAction>(), std::make_unique<ShowLibraryAction>(),
      std::make_unique<ToggleSearchAction>());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       R"({"Arguments":{"Event":"LoadEnd","FrameId":1,"FrameName":"main","HttpStatusCode":404,)"
                       R"("Url":"https://a/"},"Command":"FrameLoadEvent"})",
                       R"({"Arguments":{"Event":"LoadRedirect","FrameId":3000000000,"FrameName":"",)"
                       R"("RedirectUrl":"","Url":"https://a/"},"Command":"FrameLoadEvent"})",
                       R"({"Arguments":{"Event":"LoadStart","FrameId":2,"FrameName":"f","Url":"u"},)"
                       R"("Command":"FrameLoadEvent"})",
                       R"({"Arguments":{},"Command":"ShowLoginForm"})",
                       R"({"Arguments":{"gameReleaseKey":"zarn_5"},"Command":"ShowRegisterForm"})",
                       R"({"Arguments":{"Url":""},"Command":"ShowStoreUrl"})",
                       R"({"Arguments":{},"Command":"ShowStore"})",
                       R"({"Arguments":{"campaignParamsForLogin":null},"Command":"CampaignParamsForLogin"})",
                       R"({"Arguments":{"campaignParamsForLogin":"utm=1"},"Command":"CampaignParamsForLogin"})",
                       R"({"Arguments":{},"Command":"ShowOfflinePage"})",
                       R"({"Arguments":{},"Command":"ShowRedeemPage"})",
                       R"({"Arguments":{},"Command":"ShowFriendsWindow"})",
                       R"({"Arguments":{},"Command":"ShowMessagesWindow"})",
                       R"({"Arguments":{},"Command":"ShowSettingsWindow"})",
                       R"({"Arguments":{},"Command":"ShowDownloads"})",
                       R"({"Arguments":{},"Command":"ShowLibrary"})",
                       R"({"Arguments":{},"Command":"ToggleSearch"})",
                   }));
  // An event without a name is not sent.
  EXPECT_TRUE(deliver(std::make_unique<SendLoadEventAction>(
                          FrameLoadEventData(static_cast<FrameLoadEvent>(9), 1, "", "", 0, "")))
                  .empty());
}

TEST_F(PageMessages, MetricsEventsBecomeActions) {
  MetricsCommandHandler metrics(page_);
  MessageFromBrowserDispatcher dispatcher;
  dispatcher.registerPageHandler(metrics);
  ActionRecorder recorder;
  dispatcher.dispatch(R"({"Command":"MetricsEvent","Arguments":{"eventType":"click","date":"today","data":{"x":1}}})");
  dispatcher.dispatch(R"({"Command":"MetricsEvent","Arguments":{"eventType":"view","date":"d","data":"text"}})");
  test_support::LogCapture log;
  dispatcher.dispatch(R"({"Command":"MetricsEvent","Arguments":{"eventType":"view"}})");
  dispatcher.dispatch(R"({"Command":"MetricsEvent"})");
  drainBus();
  const auto actions = recorder.all<FrontendMetricsAction>();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->eventType(), "click");
  EXPECT_EQ(actions[0]->date(), "today");
  EXPECT_EQ(actions[0]->data()->getValue<int>("x"), 1);
  EXPECT_FALSE(actions[1]->data());
  EXPECT_THAT(log.lines(), HasSubstr("Failed to parse frontend message 'MetricsEvent', Failed to locate JSON field "
                                     "'date'. metrics event"));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to parse frontend message 'MetricsEvent', The command has no arguments."));
}

TEST_F(PageMessages, SelfUpdateCommandAndStates) {
  SelfUpdateCommandHandler updates(page_);
  SelfUpdateMessageSender news(page_);
  MessageFromBrowserDispatcher dispatcher;
  dispatcher.registerPageHandler(updates);
  ActionRecorder recorder;
  dispatcher.dispatch(R"({"Command":"CheckForTavrelUpdate"})");
  drainBus();
  recorder.only<communication::CheckForSelfUpdateAction>();

  using State = communication::SelfUpdateStateChangedAction::State;
  const auto texts = deliver(
      std::make_unique<communication::SelfUpdateStateChangedAction>(State::FinishedNoUpdate, fundamentals::nullopt),
      std::make_unique<communication::SelfUpdateStateChangedAction>(State::FinishedUpdateAvailable,
                                                                    fundamentals::Version(2, 1, 0, 7)),
      std::make_unique<communication::SelfUpdateNativeButtonClickedAction>());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       R"({"Arguments":{"state":"finished_no_update"},"Command":"TavrelUpdateStateChange"})",
                       R"({"Arguments":{"state":"finished_update_available","version":"2.1.0.7"},)"
                       R"("Command":"TavrelUpdateStateChange"})",
                       R"({"Arguments":{},"Command":"NativeUpdateButtonClicked"})"}));
}

TEST_F(PageMessages, StatisticsRequestsAndHistograms) {
  StatisticsCommandHandler statistics(page_);
  StatisticsSender histograms(page_);
  CommandErrorMessageSender errors(page_);
  MessageFromBrowserDispatcher dispatcher;
  dispatcher.registerPageHandler(statistics);
  ActionRecorder recorder;

  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  dispatcher.dispatch(R"({"Command":"GetStatistics","Arguments":{"unitType":"Games"}})");
  dispatcher.dispatch(
      R"({"Command":"GetStatistics","Arguments":{"unitType":"Achievements","histogramDataSince":null}})");
  dispatcher.dispatch(R"({"Command":"GetStatistics","Arguments":{"unitType":"GameTimes","histogramDataSince":0}})");
  drainBus();
  const auto fetches = recorder.all<statistics::FetchHistogramStatisticsAction>();
  ASSERT_EQ(fetches.size(), 3u);
  EXPECT_EQ(fetches[0]->requestedUnit(), statistics::UnitType::Games);
  const auto yearAgo = now - std::chrono::seconds(31'536'000);
  EXPECT_GE(fetches[0]->histogramDataSince(), yearAgo);
  EXPECT_LE(fetches[0]->histogramDataSince(), yearAgo + std::chrono::seconds(5));
  EXPECT_GE(fetches[1]->histogramDataSince(), yearAgo);
  EXPECT_EQ(fetches[2]->histogramDataSince().time_since_epoch().count(), 0);

  recorder.actions.clear();
  page_.texts.clear();
  test_support::LogCapture log;
  dispatcher.dispatch(R"({"Command":"GetStatistics","Arguments":{"unitType":"games"}})");
  dispatcher.dispatch(R"({"Command":"GetStatistics","Arguments":{"histogramDataSince":5}})");
  drainBus();
  EXPECT_TRUE(recorder.all<statistics::FetchHistogramStatisticsAction>().empty());
  ASSERT_EQ(page_.texts.size(), 2u);
  EXPECT_THAT(page_.texts[0], HasSubstr(R"("error":"Unrecognized UnitType value: games")"));
  EXPECT_THAT(page_.texts[0], HasSubstr(R"("requestedCommand":"GetStatistics")"));
  EXPECT_THAT(page_.texts[1], HasSubstr(R"("error":"Failed to locate JSON field 'unitType'.)"));
  EXPECT_THAT(log.lines(), HasSubstr("'GetStatistics' JSON parsing failed: Unrecognized UnitType value: games"));

  Poco::JSON::Array buckets;
  const auto texts = deliver(std::make_unique<statistics::SendHistogramStatisticsAction>(buckets, "Games", 0));
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                R"({"Arguments":{"buckets":[],"overallCount":0,"unitType":"Games"},"Command":"HistogramData"})"}));
}

}  // namespace
}  // namespace tavrel::frontend_communication
