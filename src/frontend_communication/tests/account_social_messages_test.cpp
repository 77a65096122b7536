#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/account_actions.h"
#include "communication/action_publisher.h"
#include "communication/client_actions.h"
#include "external_platforms/chat_actions.h"
#include "frontend_communication/account_social_messages.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/tests/page_test_support.h"
#include "presence/presence_actions.h"
#include "tests/support/log_capture.h"
#include "ui/ui_actions.h"
#include "user_library/user_library_actions.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::GameReleaseKey;
using testing::HasSubstr;
using testing::Not;
using namespace testing_support;
using Texts = std::vector<std::string>;

[[maybe_unused]] const bool socialLogging = test_support::startTestLoggerBeforeTests({});

class SocialCommands : public testing::Test {
protected:
  void SetUp() override {
    drainBus();
    for (CommandHandler* handler :
         std::initializer_list<CommandHandler*>{&activity_, &signIn_, &chat_, &friends_, &presence_})
      dispatcher_.registerPageHandler(*handler);
  }
  std::string send(const std::string& command, const std::string& arguments) {
    recorder_.actions.clear();
    test_support::LogCapture log;
    dispatcher_.dispatch(commandText(command, arguments));
    drainBus();
    return log.lines();
  }
  RecordingPage page_;
  ActivityMessageHandler activity_{page_};
  AuthenticationMessageHandler signIn_{page_};
  ChatMessageHandler chat_{page_};
  FriendsMessageHandler friends_{page_};
  PresenceMessageHandler presence_{page_};
  MessageFromBrowserDispatcher dispatcher_;
  ActionRecorder recorder_;
};

TEST_F(SocialCommands, ActivityFeedAndRecentlyPlayed) {
  send("GetActivityFeed", R"({"gameReleaseKey":"zarn_12","lastPostId":null})");
  const auto& feed = recorder_.only<user_library::RetrieveActivityFeedAction>();
  EXPECT_EQ(feed.key(), GameReleaseKey("zarn_12"));
  EXPECT_FALSE(feed.lastPostId());
  send("GetActivityFeed", R"({"gameReleaseKey":"gog_3","lastPostId":"p9"})");
  EXPECT_EQ(recorder_.only<user_library::RetrieveActivityFeedAction>().lastPostId(), "p9");
  EXPECT_THAT(send("GetActivityFeed", "{}"),
              HasSubstr("Message 'GetActivityFeed' does not contain 'gameReleaseKey' argument!"));
  EXPECT_TRUE(recorder_.actions.empty());

  send("FriendsRecentPlaySessions", "");
  recorder_.only<communication::RetrieveFriendsRecentPlaySessionsAction>();

  send("RecentlyPlayedReleasesChanged",
       R"({"releases":[{"key":"zarn_1","title":"A","iconFileUrl":"https://i/1"},{"key":"steam_2","title":"B"}]})");
  const auto& releases = recorder_.only<communication::RecentlyPlayedReleasesChangedAction>().releases();
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0].iconFileUrl, "https://i/1");
  EXPECT_EQ(releases[1].key, GameReleaseKey("steam_2"));
  EXPECT_FALSE(releases[1].iconFileUrl);
  send("RecentlyPlayedReleasesChanged", R"({"releases":[]})");
  EXPECT_TRUE(recorder_.only<communication::RecentlyPlayedReleasesChangedAction>().releases().empty());
  EXPECT_THAT(send("RecentlyPlayedReleasesChanged", R"({"releases":{}})"),
              HasSubstr("Message 'RecentlyPlayedReleasesChanged' has no 'releases' field or it's not an array."));
  EXPECT_THAT(send("RecentlyPlayedReleasesChanged", R"({"releases":[{"key":"zarn_1","title":"A"},{"key":"zarn_2"}]})"),
              HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(SocialCommands, SignInAndOut) {
  const auto lines = send("LoginSuccess", R"({"AuthorizationCode":"c0de-value-42"})");
  EXPECT_EQ(recorder_.only<communication::ZarnLoginSuccessAction>().code(), "c0de-value-42");
  EXPECT_THAT(lines, Not(HasSubstr("c0de-value-42")));
  EXPECT_THAT(send("LoginSuccess", "{}"),
              HasSubstr("Message 'LoginSuccess' does not contain 'AuthorizationCode' object."));
  EXPECT_TRUE(recorder_.actions.empty());
  send("LogoutUser", "");
  recorder_.only<communication::ZarnLogoutUserAction>();
  send("LogoutUser", R"({"anything":1})");
  recorder_.only<communication::ZarnLogoutUserAction>();
  send("LoginPopupClosed", "");
  recorder_.only<communication::ZarnLoginPopupClosedAction>();
}

TEST_F(SocialCommands, ChatFriendsAndPresence) {
  send("ExternalChatMessageRequest", R"({"platform":"steam","recipient_user_id":"765","content":"hi"})");
  const auto& message = recorder_.only<external_platforms_fundamentals::ExternalChatMessageRequestAction>();
  EXPECT_EQ(message.roomId(), external_platforms_fundamentals::RoomId(fundamentals::SupportedPlatform("steam"), "765"));
  EXPECT_EQ(message.content(), "hi");
  EXPECT_THAT(send("ExternalChatMessageRequest", R"({"platform":"","recipient_user_id":"765","content":"hi"})"),
              HasSubstr("Failed extracting 'ExternalChatMessageRequest' message with error '"));
  EXPECT_THAT(send("ExternalChatMessageRequest", R"({"platform":"steam","content":"hi"})"),
              HasSubstr("Failed extracting 'ExternalChatMessageRequest' message with error 'Failed to locate JSON "
                        "field 'recipient_user_id'. Pusher chat message data"));
  EXPECT_TRUE(recorder_.actions.empty());

  send("MessagesChanged", R"({"isVisible":true,"messagesCount":4})");
  EXPECT_EQ(recorder_.only<communication::MessagesChangedAction>().count(), 4u);
  send("FriendsOnlineChanged", R"({"count":3})");
  EXPECT_EQ(recorder_.only<ui::FriendsOnlineCountChangedAction>().count(), 3u);
  EXPECT_THAT(send("FriendsOnlineChanged", R"({"count":-1})"),
              HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_TRUE(recorder_.actions.empty());

  send("SetPresenceStatus", R"({"presence":"invisible"})");
  EXPECT_EQ(recorder_.only<presence::PresenceChangeRequestedAction>().presence(), presence::Presence::invisible);
  for (const std::string name : {"away", "Online"}) {
    EXPECT_THAT(send("SetPresenceStatus", R"({"presence":")" + name + "\"}"),
                HasSubstr("Failed to parse arguments of 'SetPresenceStatus' command: Unrecognized enum type '" + name));
    EXPECT_TRUE(recorder_.actions.empty());
  }
  EXPECT_THAT(send("SetPresenceStatus", ""), HasSubstr("Arguments object for command 'SetPresenceStatus' is null."));
}

TEST(SocialMessages, AnswersReachThePage) {
  drainBus();
  RecordingPage page;
  ActivityMessageSender activity(page);
  AuthenticationMessageSender signIn(page);
  PresenceSender presence(page);
  RemoteConfigSender remoteConfig(page);
  communication::ActionPublisher publisher;
  publisher.publishAction<user_library::FriendsRecentPlaySessionsRetrievedAction>(R"({"sessions":[1]})");
  publisher.publishAction<user_library::FriendsRecentPlaySessionsRetrievedAction>("not json\"}");
  publisher.publishAction<user_library::ActivityFeedRetrievedAction>(
      user_library::ActivityFeedResponse{GameReleaseKey("zarn_1"), user_library::ActivityFeedResponse::Reason::Timeout,
                                         fundamentals::nullopt, fundamentals::nullopt});
  publisher.publishAction<user_library::ActivityFeedRetrievedAction>(user_library::ActivityFeedResponse{
      GameReleaseKey("zarn_1"), user_library::ActivityFeedResponse::Reason::Success, 200, std::string("[\"x\"]")});
  publisher.publishAction<ui::AuthenticationStateAction>(ui::AuthenticationState::loginDenied);
  publisher.publishAction<presence::PresenceStatusUpdatedAction>(presence::Presence::online);
  publisher.publishAction<communication::RemoteConfigRetrievedAction>(
      communication::ClientRemoteConfiguration{R"({"a":true})", {}, {}, {}});
  publisher.publishAction<communication::RemoteConfigRetrievedAction>(communication::ClientRemoteConfiguration{});
  test_support::LogCapture log;
  drainBus();
  EXPECT_EQ(page.texts,
            (Texts{
                R"({"Arguments":{"content":{"sessions":[1]}},"Command":"FriendsRecentPlaySessionsData"})",
                R"({"Arguments":{"content":{}},"Command":"FriendsRecentPlaySessionsData"})",
                R"({"Arguments":{"content":null,"gameReleaseKey":"zarn_1","reason":"Timeout",)"
                R"("responseCode":null},"Command":"ActivityFeed"})",
                R"({"Arguments":{"content":"[\"x\"]","gameReleaseKey":"zarn_1","reason":"Success",)"
                R"("responseCode":200},"Command":"ActivityFeed"})",
                R"({"Arguments":{"authenticationState":"loginDenied"},"Command":"AuthenticationStateChanged"})",
                R"({"Arguments":{"presence":"online"},"Command":"UpdatedPresenceStatus"})",
                R"({"Arguments":{"content":{"a":true}},"Command":"RemoteConfigChanged"})",
                R"({"Arguments":{"content":{}},"Command":"RemoteConfigChanged"})",
            }));
  EXPECT_THAT(log.lines(), HasSubstr("The friends' play sessions is not a JSON object or array"));
}

}  // namespace
}  // namespace tavrel::frontend_communication
