#pragma once
// What the integrations report about achievements: the unlocks a plug-in imported for one game,
// a request to forget a platform's achievements of a user (its account was disconnected), and
// the start of a platform's achievement sync.
//
//   publisher.publishAction<ImportedUnlockedAchievementsAction>(key, unlocks, pluginId, pluginVersion);
//   publisher.publishAction<PruneAchievementsAction>(SupportedPlatform("steam"), userId);

#include <cstdint>
#include <vector>

#include "client_base/achievement.h"
#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "external_platforms/plugin_actions.h"
#include "fundamentals/optional.h"
#include "fundamentals/version.h"

namespace tavrel::external_platforms {

class ImportedUnlockedAchievementsAction final
    : public communication::VisitedAction<ImportedUnlockedAchievementsAction, communication::GameAction> {
public:
  ImportedUnlockedAchievementsAction(fundamentals::GameReleaseKey key,
                                     std::vector<client_base::Achievement> achievements,
                                     fundamentals::Optional<PluginId> pluginId,
                                     fundamentals::Optional<fundamentals::Version> pluginVersion)
      : VisitedAction(std::move(key)),
        achievements_(std::move(achievements)),
        pluginId_(std::move(pluginId)),
        pluginVersion_(std::move(pluginVersion)) {}
  const std::vector<client_base::Achievement>& achievements() const { return achievements_; }
  const fundamentals::Optional<PluginId>& pluginId() const { return pluginId_; }
  const fundamentals::Optional<fundamentals::Version>& pluginVersion() const { return pluginVersion_; }

private:
  std::vector<client_base::Achievement> achievements_;
  fundamentals::Optional<PluginId> pluginId_;
  fundamentals::Optional<fundamentals::Version> pluginVersion_;
};

class PruneAchievementsAction final
    : public communication::VisitedAction<PruneAchievementsAction, communication::PlatformAction> {
public:
  PruneAchievementsAction(fundamentals::SupportedPlatform platform, std::uint64_t userId)
      : VisitedAction(std::move(platform)), userId_(userId) {}
  std::uint64_t userId() const { return userId_; }

private:
  std::uint64_t userId_;
};

class StartPlatformAchievementSyncAction final
    : public communication::VisitedAction<StartPlatformAchievementSyncAction, communication::PlatformAction> {
public:
  using VisitedAction::VisitedAction;
};

}  // namespace tavrel::external_platforms
