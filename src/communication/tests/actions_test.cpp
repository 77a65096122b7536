#include <sstream>
#include <stdexcept>

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/account_actions.h"
#include "communication/client_actions.h"
#include "communication/game_actions.h"
#include "communication/send_command_error_message_action.h"

namespace tavrel::communication {
namespace {

using fundamentals::GameReleaseKey;

std::string compact(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text);
  return text.str();
}

class Seen : public ActionVisitor {
public:
  void visit(const ZarnUninstallGameAction& action) override { uninstall = action.removeSaves(); }
  void visit(const UserChangedAction& action) override { user = action.currentUser(); }
  fundamentals::Optional<bool> uninstall;
  fundamentals::Optional<unsigned long long> user;
};

TEST(ActionsTest, ExecuteReachesTheOverloadOfTheConcreteTypeAndCloneKeepsIt) {
  const GameReleaseKey key("epic_fortnite");
  const ZarnUninstallGameAction uninstall(key, true);
  EXPECT_EQ(key, uninstall.key());
  EXPECT_EQ("epic", uninstall.platform().str());

  Seen seen;
  uninstall.clone()->execute(seen);
  EXPECT_EQ(seen.uninstall, true);
  EXPECT_FALSE(seen.user);
}

TEST(ActionsTest, ClonesOwnTheirFields) {
  auto original = std::make_unique<UserChangedAction>(7, std::vector{GameReleaseKey("zarn_1")},
                                                      std::vector{GameReleaseKey("zarn_2"), GameReleaseKey("steam_3")});
  const auto copy = original->clone();
  original.reset();
  const auto& user = dynamic_cast<const UserChangedAction&>(*copy);
  EXPECT_EQ(7u, user.currentUser());
  EXPECT_EQ(std::vector{GameReleaseKey("zarn_1")}, user.ownedReleases());
  EXPECT_EQ(2u, user.subscriptionReleases().size());

  const LaunchPlayTaskAction launch(GameReleaseKey("zarn_5"), fundamentals::nullopt, fundamentals::nullopt);
  const auto launchClone = launch.clone();
  const auto& launchCopy = dynamic_cast<const LaunchPlayTaskAction&>(*launchClone);
  EXPECT_FALSE(launchCopy.playTaskIndex());
  EXPECT_FALSE(launchCopy.launchParameters());

  EXPECT_THROW(ZarnLaunchGameAction(GameReleaseKey("zarn_5"), 0, fundamentals::nullopt),
               error_handling::UndefinedBehaviorError);
}

TEST(ActionsTest, FrontendCommandsAreRebuiltFromTheAction) {
  const GameReleaseKey key("zarn_1207658924");
  const PreviewBuildAction empty(key, fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt);
  EXPECT_EQ("PreviewBuild", PreviewBuildAction::frontendCommandName());
  EXPECT_EQ(R"({"branch":null,"branchPassword":null,"buildId":null,"gameReleaseKey":"zarn_1207658924"})",
            compact(empty.frontendCommandArguments()));

  const PreviewBuildAction full(key, 18446744073709551615ull, std::string("beta"), std::string("secret"));
  const auto arguments = full.frontendCommandArguments();
  EXPECT_EQ("18446744073709551615", arguments.getValue<std::string>("buildId"));
  EXPECT_EQ("beta", arguments.getValue<std::string>("branch"));

  EXPECT_EQ(R"({"branchPassword":null,"gameReleaseKey":"zarn_1207658924"})",
            compact(PreviewBuildsListAction(key, fundamentals::nullopt).frontendCommandArguments()));
  EXPECT_EQ("FriendsRecentPlaySessions", RetrieveFriendsRecentPlaySessionsAction::frontendCommandName());
  EXPECT_EQ("{}", compact(RetrieveFriendsRecentPlaySessionsAction().frontendCommandArguments()));

  const SendCommandErrorMessageAction error(PreviewBuildAction::frontendCommandName(), arguments, "no such build",
                                            fundamentals::nullopt);
  const auto errorClone = error.clone();
  const auto& errorCopy = dynamic_cast<const SendCommandErrorMessageAction&>(*errorClone);
  EXPECT_EQ("beta", errorCopy.requestedArguments().getValue<std::string>("branch"));
  EXPECT_FALSE(errorCopy.data());
}

TEST(ActionsTest, StateNamesAreThePageTextsAndUnknownNumbersFail) {
  using State = SendGameUpdateStateChangedAction::GameUpdateState;
  EXPECT_EQ("finishedUpdateAvailable", fmt::format("{}", State::finishedUpdateAvailable));
  EXPECT_EQ("error", fmt::format("{}", ScanAndImportState::error));
  try {
    (void)fmt::format("{}", static_cast<ScanAndImportState>(4));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_EQ("Unrecognised conversion of the strong enumeration type ScanAndImportState(4) to its weak type mapping.",
              std::string(error.what()));
  }
  EXPECT_THROW((void)fmt::format("{}", static_cast<State>(-1)), std::logic_error);
}

}  // namespace
}  // namespace tavrel::communication

namespace tavrel::communication {
namespace {

TEST(ClientActions, ClonesKeepEveryFieldIncludingEmptyOnes) {
  const BandwidthLimitValueChangedAction noLimit(fundamentals::nullopt);
  const auto noLimitCopy = noLimit.clone();
  EXPECT_FALSE(dynamic_cast<const BandwidthLimitValueChangedAction&>(*noLimitCopy).newValue());

  ClientRemoteConfiguration configuration{R"({"a":1})", {{std::chrono::hours(24), std::chrono::hours(2)}}, {}, {}};
  const RemoteConfigRetrievedAction retrieved(configuration);
  const auto retrievedCopy = retrieved.clone();
  const auto& copy = dynamic_cast<const RemoteConfigRetrievedAction&>(*retrievedCopy).configuration();
  EXPECT_EQ(configuration.json, copy.json);
  EXPECT_EQ(configuration.schedulingDelays, copy.schedulingDelays);
  EXPECT_TRUE(copy.experiments.empty());
  EXPECT_TRUE(copy.disabledProtocolCommands.empty());

  SubscriptionVisibilityChanges changes;
  changes[fundamentals::SupportedPlatform("steam")]["premium"] = fundamentals::nullopt;
  const SubscriptionVisibilityChangedAction visibility(changes);
  EXPECT_EQ(changes, dynamic_cast<const SubscriptionVisibilityChangedAction&>(*visibility.clone()).changedValues());

  const InternetConnectivityChangedAction connectivity(true, std::chrono::milliseconds(1500));
  const auto connectivityClone = connectivity.clone();
  const auto& connectivityCopy = dynamic_cast<const InternetConnectivityChangedAction&>(*connectivityClone);
  EXPECT_TRUE(connectivityCopy.isConnected());
  EXPECT_EQ(std::chrono::milliseconds(1500), connectivityCopy.sinceLastOnline());
}

TEST(ClientActions, SelfUpdateStatesHaveTheirPageNames) {
  using State = SelfUpdateStateChangedAction::State;
  EXPECT_EQ("finished_update_available", fmt::format("{}", State::FinishedUpdateAvailable));
  EXPECT_EQ("check_failed", fmt::format("{}", State::CheckFailed));
  try {
    (void)fmt::format("{}", static_cast<State>(4));
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(
        "Unrecognised conversion of the strong enumeration type SelfUpdateStateChangedAction::State(4) to "
        "its weak type mapping.",
        error.what());
  }
}

}  // namespace
}  // namespace tavrel::communication
