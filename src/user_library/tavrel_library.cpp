#include "user_library/tavrel_library.h"

#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "communication/account_actions.h"
#include "error_handling/traced_error.h"
#include "external_platforms/import_actions.h"
#include "http/request_sender.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/library_backend_updates.h"
#include "user_library/license_manager.h"
#include "user_library/subscription_release.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library {

using communication::OwnedGameReleaseKeysChangedAction;
using communication::SubscribedGameReleaseKeysChangedAction;
using error_handling::shortErrorMessage;
using fundamentals::AbortSignal;
using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using fundamentals::SupportedPlatform;
using internals::GameImportCollector;
using internals::GameInformationSource;
using internals::GameReleaseInformation;
using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;
using sql_fundamentals::UserLicenses;

namespace {

using KeysAndInformations = std::pair<TavrelLibrary::Keys, TavrelLibrary::Informations>;
using KeysAndInformation = std::pair<TavrelLibrary::Keys, GameReleaseInformation>;
using SubscriptionNames = GameImportCollector::SubscriptionNames;

struct UpdatedOwnership {
  TavrelLibrary::Keys keys;
  std::optional<bool> owned;
  std::optional<bool> subscribed;
};

std::string joinedKeys(const TavrelLibrary::Keys& keys) { return fmt::format("{}", fmt::join(keys, ", ")); }

std::vector<external_platforms_fundamentals::SubscriptionName> nameList(const SubscriptionNames& names) {
  return {names.begin(), names.end()};
}

GameReleaseInformation ownershipInformation(const GameReleaseKey& key, bool owned) {
  GameReleaseInformation information(key);
  information.owned.set(owned);
  return information;
}

GameReleaseInformation subscriptionsInformation(const GameReleaseKey& key, const SubscriptionNames& names) {
  GameReleaseInformation information(key);
  information.subscriptions.set(nameList(names));
  return information;
}

std::size_t gameCount(const TavrelLibrary::GamesBySubscriptions& games) {
  std::size_t count = 0;
  for (const auto& [names, entryGames] : games) count += entryGames.size();
  return count;
}

// The platform's collector, made for the user when missing. The candidate is always built (and
// logs its construction), as the caller may need it to replace a stale collector.
GameImportCollector& emplaceCollector(std::unordered_map<SupportedPlatform, GameImportCollector>& collectors,
                                      const SupportedPlatform& platform, std::uint64_t userId) {
  auto candidate = internals::newCollector(platform, userId);
  return collectors.try_emplace(platform, std::move(candidate)).first->second;
}

void logLocalOwnershipFailure(const std::exception& error) {
  Logger::Error("Failed to check and update ownerships locally: {}", shortErrorMessage(error));
}

void logLocalSubscriptionFailure(const std::exception& error) {
  Logger::Error("Failed to check and update subscribed games locally: {}", shortErrorMessage(error));
}

void logBackendFailure(const std::exception& error) {
  Logger::Error("Failed sending batch request to library backend. {}", shortErrorMessage(error));
}

}  // namespace

TavrelLibrary::TavrelLibrary(http::AuthenticatedRequestSender& sender)
    : sender_(sender),
      executor_("TavrelLibrary", maximumRunningOperations),
      lockHolderExecutor_("TavrelLibrary write lock holders", maximumRunningOperations) {
  collectors_.max_load_factor(1.0);
  guard_.verifyThread("TavrelLibrary::TavrelLibrary");
}

TavrelLibrary::~TavrelLibrary() {
  // Collectors first; then the lock holders' operations, so that the lock they keep is given back
  // before operations that wait for it are shut down.
  collectors_.clear();
  lockHolderExecutor_.shutdown();
  executor_.shutdown();
}

void TavrelLibrary::handleAction(const communication::Action& action) { action.execute(*this); }

void TavrelLibrary::processData() {
  lockHolderExecutor_.runConsumers();
  executor_.runConsumers();
}

scheduling::OperationExecutor& TavrelLibrary::executorFor(const WriteLock& lock) {
  return lock ? lockHolderExecutor_ : executor_;
}

GameImportCollector* TavrelLibrary::collectorOf(const SupportedPlatform& platform) {
  const auto found = collectors_.find(platform);
  return found == collectors_.end() ? nullptr : &found->second;
}

void TavrelLibrary::visit(const external_platforms::OwnedGamesImportedAction& action) {
  const auto& platform = action.platform();
  try {
    guard_.verifyThread("TavrelLibrary::visit(OwnedGamesImportedAction)");
    auto* collector = &emplaceCollector(collectors_, platform, sender_.userId());
    if (collector->state() == internals::GameImportCollectorState::PendingSubscriptionsImport) {
      // The earlier pass never reported its subscriptions phase; this pass starts afresh.
      Logger::Warning("Replacing the GameImportCollector of platform '{}' left waiting for a subscriptions import.",
                      platform);
      collectors_.erase(platform);
      collector = &emplaceCollector(collectors_, platform, sender_.userId());
    }
    std::pair<std::vector<ImportedGame>, std::vector<ImportedGame>> games;
    {
      TavrelDb db("TavrelLibrary session for GameImportCollector at OwnedGamesImportedAction.");
      games = collector->importedOwnedReleases(action.games(), db.session());
    }
    addNewlyOwnedGames(platform, std::move(games.first));
    markGamesAsOwned(platform, std::move(games.second));
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while collecting imported subscription games on platform '{}': {}", platform,
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ExternalGameAddedAction& action) {
  try {
    const auto& game = action.game();
    const auto licence = UserLicenses::Instance().license(sender_.userId(), game.releaseKey);
    if (licence && licence->status() == LicenseStatus::Owned) {
      if (!licence->isOwned()) markGamesAsOwned(action.platform(), {game});
      return;
    }
    addNewlyOwnedGames(action.platform(), {game});
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling an added game on platform '{}': {}", action.platform(),
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::GameOwnershipRemovedAction& action) {
  try {
    remove(action.key());
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling a removed game on platform '{}': {}", action.platform(),
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::GameOwnershipUpdatedAction& action) {
  try {
    const auto& key = action.game().releaseKey;
    bool licensed = false;
    {
      TavrelDb db("TavrelLibrary::add -- " + key.str());
      licensed = sql_fundamentals::hasEntry(
          db.session(), sql_fundamentals::ProductLicense(fundamentals::User(sender_.userId()), key));
    }
    if (licensed) return;
    addGamesToLibraryBackend({Keys{key}, Informations{GameReleaseInformation(key)}}, nullptr, nullptr);
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling an updated game on platform '{}': {}", action.platform(),
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ImportedSubscriptionGamesAction& action) {
  const auto& platform = action.platform();
  try {
    guard_.verifyThread("TavrelLibrary::visit(ImportedSubscriptionGamesAction)");
    auto* collector = collectorOf(platform);
    if (!collector) {
      Logger::Error(
          "Received ImportedSubscriptionGamesAction for platform '{}' but GameImportCollector for it doesn't exist: {}",
          platform, action.subscriptionName().text);
      return;
    }
    collector->importedSubscriptionReleases(action.subscriptionName(), action.importedReleases());
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while collecting imported subscription games on platform '{}': {}", platform,
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ImportingSubscriptionsFailedAction& action) {
  const auto& platform = action.platform();
  try {
    guard_.verifyThread("TavrelLibrary::visit(ImportingSubscriptionsFailedAction)");
    auto* collector = collectorOf(platform);
    if (!collector) {
      Logger::Error(
          "Received ImportingSubscriptionsFailedAction for platform '{}' but GameImportCollector for it doesn't exist",
          platform);
      return;
    }
    collector->importingSubscriptionReleasesFailed(action.subscriptionName());
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling a failed subscription import on platform '{}': {}", platform,
                  shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ImportingSubscriptionsStartedAction& action) {
  const auto& platform = action.platform();
  try {
    guard_.verifyThread("TavrelLibrary::visit(ImportingSubscriptionsStartedAction)");
    if (!collectorOf(platform)) {
      Logger::Info("Creating a new GameImportCollector for platform '{}' that will start with importing subscriptions.",
                   platform);
    }
    auto& collector = emplaceCollector(collectors_, platform, sender_.userId());
    markGamesAsNotTrulyOwned(platform, collector.importingSubscriptionsStarted());
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling finished import of subscription games on platform '{}': {}",
                  platform, shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ImportingSubscriptionsFinishedAction& action) {
  const auto platform = action.platform();
  auto watcher = std::make_shared<internals::LibraryWatcher>(platform);
  const auto failed = [platform, watcher](const std::exception& error) {
    Logger::Error("An error has occurred while handling finished import of subscription games on platform '{}': {}",
                  platform, shortErrorMessage(error));
  };
  executor_.runProducer<WriteLock>(
      fmt::format("TavrelLibrary::visit(ImportingSubscriptionsFinishedAction) for '{}'", platform),
      [this, watcher](const AbortSignal& abortSignal) {
        return std::make_shared<internals::TavrelLibraryWriteLock>(
            internals::TavrelLibraryApi(sender_, abortSignal).lockForWriting());
      },
      [this, platform, watcher](WriteLock&& lock) {
        guard_.verifyThread("TavrelLibrary::visit(ImportingSubscriptionsFinishedAction)");
        GameImportCollector::ChangedSubscriptionReleases changes;
        {
          TavrelDb db("TavrelLibrary::visit(ImportingSubscriptionsFinishedAction)");
          auto* collector = collectorOf(platform);
          if (!collector) {
            throw error_handling::TracedError(
                fmt::format("GameImportCollector for platform '{}' doesn't exist.", platform));
          }
          changes = collector->importingSubscriptionReleasesFinished(db.session());
        }
        collectors_.erase(platform);
        addNewlySubscribedGames(platform, std::move(changes.newlySubscribed), watcher, lock);
        markGamesAsSubscribed(platform, std::move(changes.toMarkAsSubscribed), watcher, lock);
        markGamesAsNotSubscribed(platform, std::move(changes.toMarkAsNotSubscribed), watcher, lock);
        removeGames(platform, std::move(changes.toRemove), watcher, lock);
      },
      failed);
}

void TavrelLibrary::visit(const external_platforms::ImportingSubscriptionsNotStartedAction& action) {
  try {
    guard_.verifyThread("TavrelLibrary::visit(ImportingSubscriptionsNotStartedAction)");
    collectors_.erase(action.platform());
  } catch (const std::exception& error) {
    Logger::Error("An error has occurred while handling importing subscription games failure on platform '{}': {}",
                  action.platform(), shortErrorMessage(error));
  }
}

void TavrelLibrary::visit(const external_platforms::ImportingSubscriptionsNotSupportedAction& action) {
  const auto& platform = action.platform();
  try {
    guard_.verifyThread("TavrelLibrary::visit(ImportingSubscriptionsNotSupportedAction)");
    auto* collector = collectorOf(platform);
    if (!collector) {
      Logger::Error(
          "Received ImportingSubscriptionsNotSupportedAction for platform '{}' but GameImportCollector for "
          "it doesn't exist: {}",
          platform, "no import of owned games came first");
      return;
    }
    auto keys = collector->importingSubscriptionsNotSupported();
    collectors_.erase(platform);
    removeGames(platform, std::move(keys), nullptr, nullptr);
  } catch (const std::exception& error) {
    Logger::Error(
        "An error has occurred while handling lack of support for importing subscription games on platform '{}': {}",
        platform, shortErrorMessage(error));
  }
}

void TavrelLibrary::remove(const GameReleaseKey& key) {
  executor_.runProducer<GameReleaseKey>(
      "Removing ownership status from Library Backend.",
      [this, key](const AbortSignal& abortSignal) {
        TavrelDb db("TavrelLibrary::remove -- " + key.str());
        LicenseManager(sender_, abortSignal).remove(db.session(), key);
        return key;
      },
      [](GameReleaseKey&& removed) { Logger::Info("Removed ownership from Library Backend for GRK: {}.", removed); },
      [key](const std::exception& error) {
        Logger::Error("Failed to remove game ownership from Library Backend for GRK: {}. Error {}.", key,
                      shortErrorMessage(error));
      });
}

void TavrelLibrary::notifyUserChanged(std::uint64_t userId, Keys ownedKeys, Keys subscriptionKeys) {
  publishAction<communication::UserChangedAction>(userId, std::move(ownedKeys), std::move(subscriptionKeys));
}

void TavrelLibrary::notifyLicenseChanged(std::uint64_t userId, const GameReleaseKey& key,
                                         const LicenseInformation& information) {
  publishAction<OwnedGameReleaseKeysChangedAction>(userId, Keys{key}, information.isOwned);
  publishAction<SubscribedGameReleaseKeysChangedAction>(userId, Keys{key}, information.isInSubscriptions);
}

void TavrelLibrary::addNewlyOwnedGames(const SupportedPlatform& platform, std::vector<ImportedGame> games) {
  if (games.empty()) {
    Logger::Info("Ownership for platform '{}' didn't change, so it does not need to be sent to backend.", platform);
    return;
  }
  const auto name = fmt::format("Adding {} newly owned games on platform '{}'", games.size(), platform);
  executor_.runProducer<std::optional<KeysAndInformations>>(
      name,
      [this, games = std::move(games)](const AbortSignal& abortSignal) -> std::optional<KeysAndInformations> {
        TavrelDb db("TavrelLibrary::addNewlyOwnedGames");
        KeysAndInformations result;
        for (const auto& game : games) {
          if (abortSignal) return std::nullopt;
          GameReleaseInformation information(game.releaseKey);
          if (game.title) information.title.set(*game.title);
          information.owned.set(true);
          information.subscriptions.set(std::vector<external_platforms_fundamentals::SubscriptionName>{});
          result.first.push_back(game.releaseKey);
          result.second.push_back(std::move(information));
        }
        UserLicenses::Instance().add(sender_.userId(), result.first, LicenseStatus::Owned, true, db.session());
        return result;
      },
      [this](std::optional<KeysAndInformations>&& result) {
        if (result) addGamesToLibraryBackend(std::move(*result), nullptr, nullptr);
      },
      logLocalOwnershipFailure);
}

void TavrelLibrary::markGamesAsOwned(const SupportedPlatform& platform, std::vector<ImportedGame> games) {
  if (games.empty()) {
    Logger::Info("No games on platform '{}' need to be marked as owned.", platform);
    return;
  }
  const auto name = fmt::format("Marking {} games as owned on platform '{}'.", games.size(), platform);
  executor_.runProducer<std::optional<KeysAndInformation>>(
      name,
      [this, games = std::move(games)](const AbortSignal& abortSignal) -> std::optional<KeysAndInformation> {
        Keys keys;
        for (const auto& game : games) {
          if (abortSignal) return std::nullopt;
          keys.push_back(game.releaseKey);
        }
        TavrelDb db("TavrelLibrary::markGamesAsOwned");
        UserLicenses::Instance().add(sender_.userId(), keys, LicenseStatus::Owned, true, db.session());
        auto information = ownershipInformation(keys.front(), true);
        return KeysAndInformation{std::move(keys), std::move(information)};
      },
      [this, platform](std::optional<KeysAndInformation>&& result) {
        if (result) {
          updateGamesInLibraryBackend(std::move(*result), GameInformationSource::Imported, platform, nullptr, nullptr);
        }
      },
      logLocalOwnershipFailure);
}

void TavrelLibrary::markGamesAsNotTrulyOwned(const SupportedPlatform& platform, Keys keys) {
  if (keys.empty()) {
    Logger::Info("No games on platform '{}' need to be marked as not owned.", platform);
    return;
  }
  const auto name = fmt::format("Marking {} games as not owned on platform '{}'.", keys.size(), platform);
  executor_.runProducer<std::optional<KeysAndInformation>>(
      name,
      [this, keys = std::move(keys)](const AbortSignal& abortSignal) -> std::optional<KeysAndInformation> {
        TavrelDb db("TavrelLibrary::markGamesAsNotOwned");
        UserLicenses::Instance().add(sender_.userId(), keys, LicenseStatus::Owned, false, db.session());
        if (abortSignal) return std::nullopt;
        return KeysAndInformation{keys, ownershipInformation(keys.front(), false)};
      },
      [this, platform](std::optional<KeysAndInformation>&& result) {
        if (result) {
          updateGamesInLibraryBackend(std::move(*result), GameInformationSource::Imported, platform, nullptr, nullptr);
        }
      },
      logLocalOwnershipFailure);
}

void TavrelLibrary::addNewlySubscribedGames(const SupportedPlatform& platform, GamesBySubscriptions games,
                                            Watcher watcher, WriteLock lock) {
  const auto count = gameCount(games);
  if (count == 0) {
    Logger::Info("Subscriptions for platform '{}' didn't change so there is nothing to send to backend.", platform);
    return;
  }
  const auto name = fmt::format("Adding {} newly subscribed games on platform '{}'", count, platform);
  executorFor(lock).runProducer<std::optional<KeysAndInformations>>(
      name,
      [this, games = std::move(games), watcher,
       lock](const AbortSignal& abortSignal) -> std::optional<KeysAndInformations> {
        TavrelDb db("TavrelLibrary::addNewlySubscribedGames");
        const auto userId = sender_.userId();
        KeysAndInformations result;
        for (const auto& [names, entryGames] : games) {
          if (abortSignal) return std::nullopt;
          for (const auto& game : entryGames) {
            GameReleaseInformation information(game.releaseKey);
            if (game.title) information.title.set(*game.title);
            information.owned.set(false);
            information.subscriptions.set(nameList(names));
            result.first.push_back(game.releaseKey);
            result.second.push_back(std::move(information));
          }
        }
        UserLicenses::Instance().add(userId, result.first, LicenseStatus::Owned, false, db.session());
        for (const auto& [names, entryGames] : games) {
          for (const auto& game : entryGames) db.session() << SubscriptionRelease(game.releaseKey, userId, names);
        }
        return result;
      },
      [this, watcher, lock](std::optional<KeysAndInformations>&& result) {
        if (result) addGamesToLibraryBackend(std::move(*result), watcher, lock);
      },
      [watcher, lock](const std::exception& error) { logLocalSubscriptionFailure(error); });
}

void TavrelLibrary::markGamesAsSubscribed(const SupportedPlatform& platform, GamesBySubscriptions games,
                                          Watcher watcher, WriteLock lock) {
  const auto count = gameCount(games);
  if (count == 0) {
    Logger::Info("No games on platform '{}' need to be marked as subscribed.", platform);
    return;
  }
  using Updates = std::vector<KeysAndInformation>;
  const auto name = fmt::format("Marking {} games as subscribed on platform '{}'", count, platform);
  executorFor(lock).runProducer<std::optional<Updates>>(
      name,
      [this, games = std::move(games), watcher, lock](const AbortSignal& abortSignal) -> std::optional<Updates> {
        TavrelDb db("TavrelLibrary::markGamesAsSubscribed");
        const auto userId = sender_.userId();
        auto& licences = UserLicenses::Instance();
        Updates updates;
        for (const auto& [names, entryGames] : games) {
          if (entryGames.empty()) continue;
          if (abortSignal) return std::nullopt;
          Keys keys;
          for (const auto& game : entryGames) {
            const auto licence = licences.license(userId, game.releaseKey);
            if (licence && licence->status() == LicenseStatus::Owned) {
              Logger::Debug("Release '{}' for user '{}' already has an owned license, will not insert another.",
                            game.releaseKey, userId);
            } else {
              Logger::Debug("Release '{}' for user '{}' has no owned license, inserting one.", game.releaseKey, userId);
              licences.add(userId, Keys{game.releaseKey}, LicenseStatus::Owned, false, db.session());
            }
            db.session() << SubscriptionRelease(game.releaseKey, userId, names);
            keys.push_back(game.releaseKey);
          }
          updates.emplace_back(std::move(keys), subscriptionsInformation(entryGames.front().releaseKey, names));
        }
        return updates;
      },
      [this, platform, watcher, lock](std::optional<Updates>&& result) {
        if (!result) return;
        for (auto& update : *result) {
          updateGamesInLibraryBackend(std::move(update), GameInformationSource::Imported, platform, watcher, lock);
        }
      },
      [watcher, lock](const std::exception& error) { logLocalSubscriptionFailure(error); });
}

void TavrelLibrary::markGamesAsNotSubscribed(const SupportedPlatform& platform, Keys keys, Watcher watcher,
                                             WriteLock lock) {
  if (keys.empty()) {
    Logger::Info("No games on platform '{}' need to be marked as not subscribed.", platform);
    return;
  }
  const auto name = fmt::format("Marking {} games as not subscribed on platform '{}'.", keys.size(), platform);
  executorFor(lock).runProducer<std::optional<KeysAndInformation>>(
      name,
      [this, keys = std::move(keys), watcher,
       lock](const AbortSignal& abortSignal) -> std::optional<KeysAndInformation> {
        TavrelDb db("TavrelLibrary::markGamesAsNotSubscribed");
        const auto userId = sender_.userId();
        for (const auto& key : keys) sql_fundamentals::deleteEntry(db.session(), SubscriptionRelease(key, userId));
        if (abortSignal) return std::nullopt;
        return KeysAndInformation{keys, subscriptionsInformation(keys.front(), {})};
      },
      [this, platform, watcher, lock](std::optional<KeysAndInformation>&& result) {
        if (result) {
          updateGamesInLibraryBackend(std::move(*result), GameInformationSource::Imported, platform, watcher, lock);
        }
      },
      [watcher, lock](const std::exception& error) { logLocalOwnershipFailure(error); });
}

void TavrelLibrary::removeGames(const SupportedPlatform& platform, Keys keys, Watcher watcher, WriteLock lock) {
  if (keys.empty()) {
    Logger::Info("No games on platform '{}' need to be removed.", platform);
    return;
  }
  const auto name = fmt::format("Removing {} games from platform '{}' in Library backend.", keys.size(), platform);
  executorFor(lock).runProducer<Keys>(
      name,
      [this, keys = std::move(keys), watcher, lock](const AbortSignal& abortSignal) {
        TavrelDb db("TavrelLibrary::removeGames");
        LicenseManager manager(sender_, abortSignal);
        if (lock) {
          manager.remove(db.session(), keys, *lock);
        } else {
          manager.remove(db.session(), keys);
        }
        Logger::Info("Finished removing games with GRKs: {}.", joinedKeys(keys));
        return keys;
      },
      [this, watcher, lock](Keys&& removed) {
        const auto userId = sender_.userId();
        publishAction<OwnedGameReleaseKeysChangedAction>(userId, removed, false);
        publishAction<SubscribedGameReleaseKeysChangedAction>(userId, std::move(removed), false);
      },
      [watcher, lock](const std::exception& error) { logBackendFailure(error); });
}

void TavrelLibrary::addGamesToLibraryBackend(std::pair<Keys, Informations> games, Watcher watcher, WriteLock lock) {
  auto informations = std::move(games.second);
  if (informations.empty()) return;
  const auto name = fmt::format("Sending ownership status for platform '{}' to Library backend.",
                                informations.front().grk().platform());
  executorFor(lock).runProducer<internals::SentOwnership>(
      name,
      [this, informations = std::move(informations), watcher, lock](const AbortSignal& abortSignal) {
        internals::TavrelLibraryApi api(sender_, abortSignal);
        return internals::uploadOwnershipInBatches(api, informations, lock.get());
      },
      [this, watcher, lock](internals::SentOwnership&& sent) {
        const auto userId = sender_.userId();
        if (!sent.owned.empty()) publishAction<OwnedGameReleaseKeysChangedAction>(userId, std::move(sent.owned), true);
        if (!sent.subscribed.empty()) {
          publishAction<SubscribedGameReleaseKeysChangedAction>(userId, std::move(sent.subscribed), true);
        }
      },
      [watcher, lock](const std::exception& error) { logBackendFailure(error); });
}

void TavrelLibrary::updateGamesInLibraryBackend(std::pair<Keys, GameReleaseInformation> games,
                                                GameInformationSource source, const SupportedPlatform& platform,
                                                Watcher watcher, WriteLock lock) {
  if (games.first.empty()) return;
  const auto name = fmt::format("Updating ownership status for platform '{}' in Library backend.", platform);
  executorFor(lock).runProducer<UpdatedOwnership>(
      name,
      [this, games = std::move(games), source, watcher, lock](const AbortSignal& abortSignal) {
        const auto& [keys, information] = games;
        internals::TavrelLibraryApi api(sender_, abortSignal);
        if (lock) {
          api.update(keys, information, source, *lock);
        } else {
          api.update(keys, information, source);
        }
        Logger::Info("Finished updating games with GRKs: {}.", joinedKeys(keys));
        UpdatedOwnership updated{keys, std::nullopt, std::nullopt};
        if (information.owned.value) updated.owned = *information.owned.value;
        if (information.subscriptions.value) updated.subscribed = !information.subscriptions.value->empty();
        return updated;
      },
      [this, watcher, lock](UpdatedOwnership&& updated) {
        const auto userId = sender_.userId();
        if (updated.owned) publishAction<OwnedGameReleaseKeysChangedAction>(userId, updated.keys, *updated.owned);
        if (updated.subscribed) {
          publishAction<SubscribedGameReleaseKeysChangedAction>(userId, updated.keys, *updated.subscribed);
        }
      },
      [watcher, lock](const std::exception& error) { logBackendFailure(error); });
}

}  // namespace tavrel::user_library
