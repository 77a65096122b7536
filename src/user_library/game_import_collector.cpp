#include "user_library/game_import_collector.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "preferences/platform_settings.h"
#include "preferences/preferences.h"
#include "service_library/logger.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/subscription_release.h"

namespace tavrel::user_library::internals {

using fundamentals::GameReleaseKey;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using State = GameImportCollectorState;
using Transition = GameImportCollectorTransition;

namespace {

using KnownReleases = std::unordered_map<GameReleaseKey, bool>;

State targetStateForTransition(State from, Transition transition) {
  static const std::unordered_map<State, std::unordered_map<Transition, State>> transitions{
      {State::Start,
       {{Transition::ImportedOwnedReleases, State::PendingSubscriptionsImport},
        {Transition::ImportingSubscriptionsStarted, State::ImportingSubscriptions}}},
      {State::PendingSubscriptionsImport,
       {{Transition::ImportingSubscriptionsStarted, State::ImportingSubscriptions},
        {Transition::ImportingSubscriptionsNotSupported, State::End}}},
      {State::ImportingSubscriptions,
       {{Transition::ImportedSubscriptionReleases, State::ImportingSubscriptions},
        {Transition::ImportingSubscriptionReleasesFinished, State::End}}},
  };
  const auto state = transitions.find(from);
  if (state == transitions.end()) throw InvalidGameImportCollectorTransition(from, transition);
  const auto target = state->second.find(transition);
  if (target == state->second.end()) throw InvalidGameImportCollectorTransition(from, transition);
  return target->second;
}

// The platform's library releases with their truly-owned flag; releases without a licence count
// as not truly owned.
KnownReleases platformLicenses(DatabaseSession& session, const fundamentals::SupportedPlatform& platform,
                               std::uint64_t userId, const GameImportCollector::Licences& licences) {
  KnownReleases known;
  for (const auto& release : sql_fundamentals::allLibraryReleasesFor(session, userId)) {
    if (release.key().platform() == platform) known.emplace(release.key(), false);
  }
  for (const auto& [key, owned] : licences) {
    if (key.platform() == platform) known[key] = owned;
  }
  return known;
}

std::string describeKnownReleases(const KnownReleases& known) {
  std::vector<std::string> entries;
  entries.reserve(known.size());
  for (const auto& [key, owned] : known) entries.push_back(fmt::format("{} {}", key, owned ? "true" : "false"));
  return fmt::format("{}", fmt::join(entries, ", "));
}

bool subscriptionsDiffer(const GameImportCollector::SubscriptionNames& left,
                         const GameImportCollector::SubscriptionNames& right) {
  return left != right;
}

}  // namespace

InvalidGameImportCollectorTransition::InvalidGameImportCollectorTransition(State from, Transition transition)
    : TracedError(fmt::format("Invalid GameImportCollector transition '{}' from state '{}'",
                              fundamentals::enum_traits::formatName(transition),
                              fundamentals::enum_traits::formatName(from))) {}

GameImportCollector::GameImportCollector(fundamentals::SupportedPlatform platform, std::uint64_t userId,
                                         LicensesProvider licensesProvider, SubscriptionNames preservedSubscriptions)
    : platform_(std::move(platform)),
      userId_(userId),
      licensesProvider_(std::move(licensesProvider)),
      preservedSubscriptions_(std::move(preservedSubscriptions)) {
  if (!licensesProvider_) throw std::invalid_argument("GameImportCollector needs a licences provider.");
  Logger::Debug("GameImportCollector constructed for platform '{}'.", platform_);
}

GameImportCollector::~GameImportCollector() {
  Logger::Debug("GameImportCollector destroyed for platform '{}'.", platform_);
}

void GameImportCollector::performTransition(Transition transition) {
  state_ = targetStateForTransition(state_, transition);
}

std::pair<std::vector<GameImportCollector::ImportedGame>, std::vector<GameImportCollector::ImportedGame>>
GameImportCollector::importedOwnedReleases(const std::vector<ImportedGame>& games, DatabaseSession& session) {
  Logger::Debug("GameImportCollector::importedOwnedReleases for platform '{}'.", platform_);
  performTransition(Transition::ImportedOwnedReleases);
  auto known = platformLicenses(session, platform_, userId_, licensesProvider_(userId_));
  std::vector<ImportedGame> newlyOwned;
  std::vector<ImportedGame> toMarkAsOwned;
  for (const auto& game : games) {
    const auto entry = known.find(game.releaseKey);
    if (entry == known.end()) {
      newlyOwned.push_back(game);
      continue;
    }
    if (!entry->second) toMarkAsOwned.push_back(game);
    known.erase(entry);
  }
  for (const auto& [key, owned] : known) {
    if (owned) ownedButNotImported_.push_back(key);
  }
  return {std::move(newlyOwned), std::move(toMarkAsOwned)};
}

std::vector<GameReleaseKey> GameImportCollector::importingSubscriptionsStarted() {
  Logger::Debug("GameImportCollector::importingSubscriptionsStarted for platform '{}'", platform_);
  performTransition(Transition::ImportingSubscriptionsStarted);
  return ownedButNotImported_;
}

std::vector<GameReleaseKey> GameImportCollector::importingSubscriptionsNotSupported() {
  Logger::Debug("GameImportCollector::importingSubscriptionsNotSupported for platform '{}'", platform_);
  performTransition(Transition::ImportingSubscriptionsNotSupported);
  return ownedButNotImported_;
}

void GameImportCollector::importedSubscriptionReleases(const SubscriptionName& name,
                                                       const std::vector<SubscriptionGame>& games) {
  Logger::Debug("GameImportCollector::importedSubscriptionReleases for platform '{}'", platform_);
  performTransition(Transition::ImportedSubscriptionReleases);
  for (const auto& game : games) {
    auto [entry, inserted] = importedSubscriptionGames_.try_emplace(game.releaseKey, game, SubscriptionNames{});
    entry->second.second.insert(name);
  }
}

void GameImportCollector::importingSubscriptionReleasesFailed(const SubscriptionName& name) {
  Logger::Debug("GameImportCollector::importingSubscriptionReleasesFailed for platform '{}'", platform_);
  preservedSubscriptions_.insert(name);
}

GameImportCollector::ChangedSubscriptionReleases GameImportCollector::importingSubscriptionReleasesFinished(
    DatabaseSession& session) {
  Logger::Debug("GameImportCollector::importingSubscriptionReleasesFinished for platform '{}'", platform_);
  performTransition(Transition::ImportingSubscriptionReleasesFinished);

  auto known = platformLicenses(session, platform_, userId_, licensesProvider_(userId_));
  Logger::Debug("GameImportCollector:: retrieved libraryReleases({}): {}", known.size(), describeKnownReleases(known));

  std::unordered_map<GameReleaseKey, SubscriptionRelease> subscribed;
  for (auto& release : allSubscriptionReleasesFor(session, userId_)) {
    if (release.key().platform() == platform_) subscribed.try_emplace(release.key(), std::move(release));
  }
  if (Logger::IsDebugEnabled()) {
    std::vector<std::string> entries;
    for (const auto& [key, release] : subscribed) entries.push_back(toString(release));
    Logger::Debug("GameImportCollector:: retrieved subscribed({}): {}", subscribed.size(), fmt::join(entries, ", "));
  }

  ChangedSubscriptionReleases changes;
  auto leftover = subscribed;
  for (const auto& [key, imported] : importedSubscriptionGames_) {
    const auto& [game, names] = imported;
    const auto knownEntry = known.find(key);
    if (knownEntry == known.end()) {
      changes.newlySubscribed[names].push_back(game);
      continue;
    }
    const auto stored = subscribed.find(key);
    if (stored == subscribed.end()) {
      changes.toMarkAsSubscribed[names].push_back(game);
    } else {
      auto merged = names;
      for (const auto& name : stored->second.subscriptions()) {
        if (preservedSubscriptions_.contains(name)) merged.insert(name);
      }
      if (subscriptionsDiffer(stored->second.subscriptions(), merged))
        changes.toMarkAsSubscribed[merged].push_back(game);
      leftover.erase(key);
    }
    known.erase(knownEntry);
  }

  const std::set<GameReleaseKey> ownedGone(ownedButNotImported_.begin(), ownedButNotImported_.end());
  for (const auto& [key, release] : leftover) {
    SubscriptionNames kept;
    for (const auto& name : release.subscriptions()) {
      if (preservedSubscriptions_.contains(name)) kept.insert(name);
    }
    if (!kept.empty()) {
      if (subscriptionsDiffer(release.subscriptions(), kept)) {
        changes.toMarkAsSubscribed[kept].push_back(SubscriptionGame{key, std::nullopt, std::nullopt, std::nullopt});
      }
    } else if (ownedGone.contains(key)) {
      changes.toRemove.push_back(key);
    } else if (const auto entry = known.find(key); entry != known.end() && entry->second) {
      changes.toMarkAsNotSubscribed.push_back(key);
    } else {
      changes.toRemove.push_back(key);
    }
    known.erase(key);
  }
  Logger::Debug("GameImportCollector:: leftover libraryReleases({}): {}", known.size(), describeKnownReleases(known));

  std::vector<std::string> untouched;
  for (const auto& [key, owned] : known) {
    if (owned) {
      untouched.push_back(key.str());
    } else {
      changes.toRemove.push_back(key);
    }
  }
  Logger::Debug("GameImportCollector:: 'do nothing' releases({}): {}", untouched.size(), fmt::join(untouched, ", "));
  return changes;
}

GameImportCollector newCollector(const fundamentals::SupportedPlatform& platform, std::uint64_t userId) {
  auto& settings = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
  GameImportCollector::SubscriptionNames preserved;
  if (const auto text = settings.subscriptionVisibility(userId)) {
    // A damaged setting must not stop the import; it then preserves no subscription.
    try {
      for (const auto& [name, visibility] : preferences::parseSubscriptionVisibility(*text, platform)) {
        if (visibility == "dontSync") preserved.insert(GameImportCollector::SubscriptionName{name});
      }
    } catch (const std::exception& error) {
      Logger::Warning("Ignoring the subscription visibility of platform '{}': {}", platform, error.what());
    }
  }
  auto licensesProvider = [](std::uint64_t user) {
    return sql_fundamentals::UserLicenses::Instance().licensesAndOwnershipOfUser(user);
  };
  return GameImportCollector(platform, userId, std::move(licensesProvider), std::move(preserved));
}

}  // namespace tavrel::user_library::internals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<user_library::internals::GameImportCollectorState>::toValueName(
    const user_library::internals::GameImportCollectorState& value) {
  static constexpr std::array<std::string_view, 4> names{"Start", "PendingSubscriptionsImport",
                                                         "ImportingSubscriptions", "End"};
  return nameInSequence("GameImportCollectorState", names, value);
}

std::string EnumTraits<user_library::internals::GameImportCollectorTransition>::toValueName(
    const user_library::internals::GameImportCollectorTransition& value) {
  static constexpr std::array<std::string_view, 5> names{
      "ImportedOwnedReleases", "ImportingSubscriptionsStarted", "ImportingSubscriptionsNotSupported",
      "ImportedSubscriptionReleases", "ImportingSubscriptionReleasesFinished"};
  return nameInSequence("GameImportCollectorTransition", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
