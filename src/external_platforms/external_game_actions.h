#pragma once
// Game commands for releases of other platforms, carried out by each platform's integration.
//
//   publisher.publishAction<ExternalUninstallGameAction>(fundamentals::GameReleaseKey("steam_730"));

#include <cstdint>
#include <unordered_set>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/play_task.h"

namespace tavrel::external_platforms {

class ExternalStartInstallationFlowAction final
    : public communication::VisitedAction<ExternalStartInstallationFlowAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

// Starts the release through its platform's integration.
class ExternalLaunchGameAction final
    : public communication::VisitedAction<ExternalLaunchGameAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

class ExternalUninstallGameAction final
    : public communication::VisitedAction<ExternalUninstallGameAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

// The play-task part of a release's settings; the rest of the settings belong to the store.
class ExternalApplyGameSettingsAction final
    : public communication::VisitedAction<ExternalApplyGameSettingsAction, communication::GameAction> {
public:
  using PlayTasks = std::unordered_set<sql_fundamentals::PlayTask>;

  ExternalApplyGameSettingsAction(fundamentals::GameReleaseKey key, std::uint64_t userId,
                                  fundamentals::Optional<bool> playTasksEnabled,
                                  fundamentals::Optional<PlayTasks> playTasks)
      : VisitedAction(std::move(key)),
        userId_(userId),
        playTasksEnabled_(playTasksEnabled),
        playTasks_(std::move(playTasks)) {}
  std::uint64_t userId() const { return userId_; }
  const fundamentals::Optional<bool>& playTasksEnabled() const { return playTasksEnabled_; }
  const fundamentals::Optional<PlayTasks>& playTasks() const { return playTasks_; }

private:
  std::uint64_t userId_;
  fundamentals::Optional<bool> playTasksEnabled_;
  fundamentals::Optional<PlayTasks> playTasks_;
};

}  // namespace tavrel::external_platforms
