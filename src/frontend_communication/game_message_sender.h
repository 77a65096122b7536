#pragma once
// Game news for the client's main pages. `GameMessageSender` turns the bus's actions about games
// (cloud saves, sessions, updates, build previews, games-database data, scans, tags, screens)
// into page messages at once; `GameReleaseKeySender` sends the lists of installed, owned and
// subscribed releases, holding them back until the pages are initialised.
//
//   GameMessageSender games(pageSender);
//   GameReleaseKeySender keys(pageSender);     // both bus monitors for their whole lives

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/optional.h"

namespace tavrel::games_db {
class GamesDbGame;
}

namespace tavrel::frontend_communication {

class MessageSender;

// A tab of a game's view. 0 and 1 are both written "activity"; reading "activity" gives 1.
enum class GameViewTabId : std::int32_t {
  Default = 0,
  Activity = 1,
  GameHub = 2,
  Captures = 3,
  Extras = 4,
  Store = 5,
  Shortcuts = 6,
};

// Throws `std::logic_error` "Unrecognized TabId value: " and the text for any other text.
GameViewTabId fromString(const std::string& text);

class ShowGameViewAction final : public communication::VisitedAction<ShowGameViewAction, communication::GameAction> {
public:
  ShowGameViewAction(fundamentals::GameReleaseKey key, GameViewTabId tabId)
      : VisitedAction(std::move(key)), tabId_(tabId) {}
  GameViewTabId tabId() const { return tabId_; }

private:
  GameViewTabId tabId_;
};

// The game object of the games-data messages.
void fillSingleGamesDataByIdGameObject(fundamentals::JsonMessageBuilder::JsonObject& object,
                                       const games_db::GamesDbGame& game);

class GameMessageSender : public communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit GameMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

  void visit(const ShowGameViewAction& action) override;
  void visit(const service_message_interchange::ShowCloudSyncConflictAction& action) override;
  void visit(const communication::SendCloudSyncFinishAction& action) override;
  void visit(const service_message_interchange::ShowCloudSyncQuotaExceededAction& action) override;
  void visit(const communication::SendCloudSyncUpdateAction& action) override;
  void visit(const communication::SendPrivateChannelPasswordStatusAction& action) override;
  void visit(const user_library::SendGamesDataForQueryAction& action) override;
  void visit(const user_library::SendGamesDataByIdAction& action) override;
  void visit(const communication::SendGameSessionFinishedAction& action) override;
  void visit(const communication::SendGameSessionAction& action) override;
  void visit(const communication::SendGameUpdateStateChangedAction& action) override;
  void visit(const communication::ShowEulaScreenAction& action) override;
  void visit(const communication::ShowInstallationScreenAction& action) override;
  void visit(const content_system::SendBuildPreviewDataAction& action) override;
  void visit(const content_system::SendBuildsListPreviewDataAction& action) override;
  void visit(const user_library::ExecutableSelectedAction& action) override;
  void visit(const communication::ScanAndImportStateChangeAction& action) override;
  void visit(const user_library::EditTagsFailedAction& action) override;
  void visit(const user_library::EditTagsSucceededAction& action) override;

private:
  void send(const fundamentals::JsonMessageBuilder& builder);
  void sendKeyOnly(const std::string& command, const fundamentals::GameReleaseKey& key);

  MessageSender& sender_;
};

class GameReleaseKeySender : public virtual communication::ActionMonitor, public communication::ActionVisitor {
public:
  explicit GameReleaseKeySender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;
  void sendGameReleaseKeys(const std::string& command, const std::vector<fundamentals::GameReleaseKey>& keys,
                           const std::string& updateType, const fundamentals::Optional<std::uint64_t>& userId);

  void visit(const communication::NotifyGameInstalledAction& action) override;
  void visit(const communication::NotifyGameUninstalledAction& action) override;
  void visit(const communication::OwnedGameReleaseKeysChangedAction& action) override;
  void visit(const communication::SubscribedGameReleaseKeysChangedAction& action) override;
  void visit(const communication::UserChangedAction& action) override;
  void visit(const communication::FrontendInitializedAction& action) override;

private:
  MessageSender& sender_;
  bool initialized_ = false;
  std::deque<std::string> waiting_;
};

}  // namespace tavrel::frontend_communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::GameViewTabId> {
  static std::string toValueName(const frontend_communication::GameViewTabId& value);
};
