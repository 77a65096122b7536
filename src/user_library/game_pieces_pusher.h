#pragma once
// Sends the user's piece overrides to the library service: the values set become release
// informations, the values reset become unset fields and image deletions. A push of a group
// command ("gameReleaseKeys") sends the group's information once for all its releases; every
// other release of the push is sent on its own. A failed request is logged and the push goes on.
//
//   controller.pushUniqueTask(new PushGamePiecesTask(sender, std::move(pieces), request.keys, request.unset));
//
//   GamePiecesPusher pusher(sender, abort);      // what the task runs
//   pusher.push(pieces, groupKeys, unset);

#include <QObject>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fundamentals/abort_signal.h"
#include "fundamentals/game_release_key.h"
#include "scheduling/client_task.h"
#include "user_library/game_pieces_collection.h"
#include "user_library/overridable_image.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::user_library::internals {

// Release -> piece type name -> the value members to reset.
using OverridesToUnset =
    std::unordered_map<fundamentals::GameReleaseKey, std::unordered_map<std::string, std::unordered_set<std::string>>>;
using ReleaseKeys = std::vector<fundamentals::GameReleaseKey>;

class GamePiecesPusher : public QObject {
  Q_OBJECT

public:
  // Both must outlive the pusher.
  GamePiecesPusher(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort);

  // Catches the standard exceptions of the library requests; others leave it.
  void push(GamePiecesCollection& pieces, const ReleaseKeys& groupKeys, const OverridesToUnset& unset);

signals:
  void releasesDataUpdateFailure(const tavrel::user_library::internals::ReleaseKeys& keys);
  void releasesDataUpdateSuccess(const tavrel::user_library::internals::ReleaseKeys& keys);
  void imagesUpdateFailure(const tavrel::user_library::internals::ReleaseKeys& keys,
                           tavrel::user_library::internals::OverridableImage image);
  void imagesUpdateSuccess(const tavrel::user_library::internals::ReleaseKeys& keys,
                           tavrel::user_library::internals::OverridableImage image);

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
};

class PushGamePiecesTask : public scheduling::ClientTask {
public:
  // The sender must outlive the task.
  PushGamePiecesTask(http::AuthenticatedRequestSender& sender, GamePiecesCollection pieces, ReleaseKeys groupKeys,
                     OverridesToUnset unset);

  const std::string& idString() const override;
  scheduling::ReactionToAnonymousMode reactionToAnonymousMode() const override;
  scheduling::SubSystemId subSystemId() const override;
  bool isPeriodicallyScheduled() const override;
  // Unique per task: no two pushes are merged.
  scheduling::ScheduledTaskId scheduledTaskId() const override;
  void doWorkImpl() override;
  void onAuthLost() override;
  void abort(fundamentals::AbortReason reason) override;

private:
  static std::atomic<std::uint64_t> nextId_;

  std::uint64_t id_;
  http::AuthenticatedRequestSender& sender_;
  fundamentals::AbortSignal abort_;
  GamePiecesCollection pieces_;
  ReleaseKeys groupKeys_;
  OverridesToUnset unset_;
};

}  // namespace tavrel::user_library::internals
