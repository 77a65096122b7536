#pragma once
// What an integration reports of one import pass of its platform: the owned games first, then
// the phases of the subscriptions import with each subscription's games; and single changes of
// ownership between passes. The phases without fields (`ImportingSubscriptionsStartedAction`
// and the others) are in plugin_actions.h.
//
//   publisher.publishAction<OwnedGamesImportedAction>(platform, games);
//   publisher.publishAction<ImportingSubscriptionsStartedAction>(platform);
//   publisher.publishAction<ImportedSubscriptionGamesAction>(platform, SubscriptionName{"pass"}, passGames);
//   publisher.publishAction<ImportingSubscriptionsFinishedAction>(platform);

#include <cstdint>
#include <vector>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "external_platforms/imported_games.h"
#include "external_platforms/plugin_actions.h"
#include "external_platforms/subscription_name.h"

namespace tavrel::external_platforms {

using external_platforms_fundamentals::GameLibrarySettings;
using external_platforms_fundamentals::ImportedGame;
using external_platforms_fundamentals::SubscriptionGame;
using external_platforms_fundamentals::SubscriptionName;

class OwnedGamesImportedAction final
    : public communication::VisitedAction<OwnedGamesImportedAction, communication::PlatformAction> {
public:
  OwnedGamesImportedAction(fundamentals::SupportedPlatform platform, std::vector<ImportedGame> games)
      : VisitedAction(std::move(platform)), games_(std::move(games)) {}
  const std::vector<ImportedGame>& games() const { return games_; }

private:
  std::vector<ImportedGame> games_;
};

class ImportedSubscriptionGamesAction final
    : public communication::VisitedAction<ImportedSubscriptionGamesAction, communication::PlatformAction> {
public:
  ImportedSubscriptionGamesAction(fundamentals::SupportedPlatform platform, SubscriptionName subscriptionName,
                                  std::vector<SubscriptionGame> importedReleases)
      : VisitedAction(std::move(platform)),
        subscriptionName_(std::move(subscriptionName)),
        importedReleases_(std::move(importedReleases)) {}
  const SubscriptionName& subscriptionName() const { return subscriptionName_; }
  const std::vector<SubscriptionGame>& importedReleases() const { return importedReleases_; }

private:
  SubscriptionName subscriptionName_;
  std::vector<SubscriptionGame> importedReleases_;
};

// The games of this one subscription could not be imported.
class ImportingSubscriptionsFailedAction final
    : public communication::VisitedAction<ImportingSubscriptionsFailedAction, communication::PlatformAction> {
public:
  ImportingSubscriptionsFailedAction(fundamentals::SupportedPlatform platform, SubscriptionName subscriptionName)
      : VisitedAction(std::move(platform)), subscriptionName_(std::move(subscriptionName)) {}
  const SubscriptionName& subscriptionName() const { return subscriptionName_; }

private:
  SubscriptionName subscriptionName_;
};

class ExternalGameAddedAction final
    : public communication::VisitedAction<ExternalGameAddedAction, communication::PlatformAction> {
public:
  explicit ExternalGameAddedAction(ImportedGame game)
      : VisitedAction(game.releaseKey.platform()), game_(std::move(game)) {}
  const ImportedGame& game() const { return game_; }

private:
  ImportedGame game_;
};

// The user no longer owns the release on its platform.
class GameOwnershipRemovedAction final
    : public communication::VisitedAction<GameOwnershipRemovedAction, communication::GameAction> {
public:
  using VisitedAction::VisitedAction;
};

class GameOwnershipUpdatedAction final
    : public communication::VisitedAction<GameOwnershipUpdatedAction, communication::PlatformAction> {
public:
  explicit GameOwnershipUpdatedAction(ImportedGame game)
      : VisitedAction(game.releaseKey.platform()), game_(std::move(game)) {}
  const ImportedGame& game() const { return game_; }

private:
  ImportedGame game_;
};

// The library settings of one game as its platform's library holds them.
class ImportedGameLibrarySettingsAction final
    : public communication::VisitedAction<ImportedGameLibrarySettingsAction, communication::GameAction> {
public:
  ImportedGameLibrarySettingsAction(fundamentals::GameReleaseKey key, GameLibrarySettings settings)
      : VisitedAction(std::move(key)), gameLibrarySettings_(std::move(settings)) {}
  const GameLibrarySettings& gameLibrarySettings() const { return gameLibrarySettings_; }

private:
  GameLibrarySettings gameLibrarySettings_;
};

// The user's external account of the platform is disconnected everywhere: the user's library
// releases of the platform are to be forgotten locally.
class PruneLibraryReleasesAction final
    : public communication::VisitedAction<PruneLibraryReleasesAction, communication::PlatformAction> {
public:
  PruneLibraryReleasesAction(fundamentals::SupportedPlatform platform, std::uint64_t userId)
      : VisitedAction(std::move(platform)), userId_(userId) {}
  std::uint64_t userId() const { return userId_; }

private:
  std::uint64_t userId_;
};

}  // namespace tavrel::external_platforms
