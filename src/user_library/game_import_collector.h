#pragma once
// `GameImportCollector` follows one integration's import pass of one platform for one user:
// owned games first, then each subscription's games. It checks the order of the pass's events
// and compares what was imported with the stored library of that platform, returning what to
// add, mark and remove. It writes and publishes nothing itself.
//
//   GameImportCollector collector(platform, userId, licensesProvider, preserved);
//   auto [newlyOwned, toMarkAsOwned] = collector.importedOwnedReleases(games, session);
//   const auto notOwnedAnyMore = collector.importingSubscriptionsStarted();
//   collector.importedSubscriptionReleases({"gamepass"}, subscriptionGames);
//   const auto changes = collector.importingSubscriptionReleasesFinished(session);

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error_handling/traced_error.h"
#include "external_platforms/imported_games.h"
#include "external_platforms/subscription_name.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library::internals {

enum class GameImportCollectorState : std::int32_t {
  Start = 0,
  PendingSubscriptionsImport = 1,
  ImportingSubscriptions = 2,
  End = 3,
};

enum class GameImportCollectorTransition : std::int32_t {
  ImportedOwnedReleases = 0,
  ImportingSubscriptionsStarted = 1,
  ImportingSubscriptionsNotSupported = 2,
  ImportedSubscriptionReleases = 3,
  ImportingSubscriptionReleasesFinished = 4,
};

class InvalidGameImportCollectorTransition : public error_handling::TracedError {
public:
  InvalidGameImportCollectorTransition(GameImportCollectorState from, GameImportCollectorTransition transition);
};

class GameImportCollector {
public:
  using ImportedGame = external_platforms_fundamentals::ImportedGame;
  using SubscriptionGame = external_platforms_fundamentals::SubscriptionGame;
  using SubscriptionName = external_platforms_fundamentals::SubscriptionName;
  using SubscriptionNames = std::set<SubscriptionName>;
  using Licences = std::vector<std::pair<fundamentals::GameReleaseKey, bool>>;
  // The user's licences, each with its truly-owned flag.
  using LicensesProvider = std::function<Licences(std::uint64_t userId)>;
  using GamesBySubscriptions = std::map<SubscriptionNames, std::vector<SubscriptionGame>>;

  struct ChangedSubscriptionReleases {
    GamesBySubscriptions newlySubscribed;
    GamesBySubscriptions toMarkAsSubscribed;
    std::vector<fundamentals::GameReleaseKey> toMarkAsNotSubscribed;
    std::vector<fundamentals::GameReleaseKey> toRemove;
  };

  // Throws `std::invalid_argument` for an empty licensesProvider.
  GameImportCollector(fundamentals::SupportedPlatform platform, std::uint64_t userId, LicensesProvider licensesProvider,
                      SubscriptionNames preservedSubscriptions);
  GameImportCollector(const GameImportCollector&) = default;
  GameImportCollector& operator=(const GameImportCollector&) = default;
  ~GameImportCollector();

  const fundamentals::SupportedPlatform& platform() const { return platform_; }
  GameImportCollectorState state() const { return state_; }

  // Throws `InvalidGameImportCollectorTransition`, leaving the state as it was, when the table
  // of allowed transitions has no row for the current state and the transition.
  void performTransition(GameImportCollectorTransition transition);

  // (newlyOwned, toMarkAsOwned). The session is that of a transaction the caller holds open.
  std::pair<std::vector<ImportedGame>, std::vector<ImportedGame>> importedOwnedReleases(
      const std::vector<ImportedGame>& games, sql_fundamentals::DatabaseSession& session);
  // Both return the releases truly owned before the pass that its owned games did not report.
  std::vector<fundamentals::GameReleaseKey> importingSubscriptionsStarted();
  std::vector<fundamentals::GameReleaseKey> importingSubscriptionsNotSupported();
  void importedSubscriptionReleases(const SubscriptionName& name, const std::vector<SubscriptionGame>& games);
  // Keeps the stored releases of that subscription; changes no state.
  void importingSubscriptionReleasesFailed(const SubscriptionName& name);
  ChangedSubscriptionReleases importingSubscriptionReleasesFinished(sql_fundamentals::DatabaseSession& session);

private:
  fundamentals::SupportedPlatform platform_;
  std::uint64_t userId_;
  LicensesProvider licensesProvider_;
  std::vector<fundamentals::GameReleaseKey> ownedButNotImported_;
  std::unordered_map<fundamentals::GameReleaseKey, std::pair<SubscriptionGame, SubscriptionNames>>
      importedSubscriptionGames_;
  SubscriptionNames preservedSubscriptions_;
  GameImportCollectorState state_ = GameImportCollectorState::Start;
};

// A collector in `Start` for the platform and user, reading the user's licences from the
// process-wide `UserLicenses` and preserving the subscriptions the user set to "dontSync".
GameImportCollector newCollector(const fundamentals::SupportedPlatform& platform, std::uint64_t userId);

}  // namespace tavrel::user_library::internals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::user_library::internals::GameImportCollectorState> {
  static std::string toValueName(const tavrel::user_library::internals::GameImportCollectorState& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::user_library::internals::GameImportCollectorTransition> {
  static std::string toValueName(const tavrel::user_library::internals::GameImportCollectorTransition& value);
};
