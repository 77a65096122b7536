#include "user_library/license_manager.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "authentication/online_state_monitor.h"
#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/user.h"
#include "http/request_sender.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/subscription_release.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using internals::GameReleaseInformation;
using internals::TavrelLibraryApi;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::UserLicenses;

namespace {

std::set<GameReleaseKey> keySet(const std::vector<GameReleaseKey>& keys) { return {keys.begin(), keys.end()}; }

}  // namespace

LicenseManager::LicenseManager(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal)
    : ResponseFetcher(sender, abortSignal) {}

std::optional<LicensedGameReleaseKeys> LicenseManager::fetchAndStoreLicenses(DatabaseSession& session,
                                                                             std::uint64_t userId) {
  // The table is filled from the database first on a run's first fetch, so that only releases
  // licensed since the last run are announced as new.
  const auto previous = internals::licensedBeforeFetch(session, userId);
  Logger::Info("Fetching licenses for user '{}'.", userId);
  auto fetched = fetchAndStoreLicensedGrks(session);
  if (!fetched) return std::nullopt;

  const auto changes = internals::compareLicences(previous, *fetched);
  emit newlyOwnedReleases(changes.newlyLicensed);
  auto changed = keySet(changes.removed);
  changed.insert(changes.newlyLicensed.begin(), changes.newlyLicensed.end());
  if (!changed.empty()) communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(changed);
  internals::processRemovedKeys(changes.removed, userId, session);
  return fetched;
}

std::optional<LicensedGameReleaseKeys> LicenseManager::fetchAndStoreLicensedGrks(DatabaseSession& session) {
  const auto userId = ResponseFetcher::sender.userId();
  if (userId == 0) return std::nullopt;
  if (authentication::OnlineStateMonitor::instance().isOffline()) return std::nullopt;
  std::vector<internals::LibraryObject> releases;
  {
    const fundamentals::ScopeTimer timer("fetchAndStoreLicensedGrks: fetch");
    releases = TavrelLibraryApi(ResponseFetcher::sender, abortSignal).fetchLibraryReleases();
  }
  if (abortSignal) return std::nullopt;
  return internals::storeLicensedLibrary(session, userId, releases);
}

LicenseManager::FetchedLicence LicenseManager::fetchLicence(const GameReleaseKey& key) {
  auto release = TavrelLibraryApi(ResponseFetcher::sender, abortSignal).fetchRelease(key);
  FetchedLicence fetched{LicenseStatus::NotOwned, false, false, std::move(release)};
  if (fetched.release) {
    fetched.owned = !fetched.release->isOwned || *fetched.release->isOwned;
    fetched.subscribed = fetched.release->subscriptions && !fetched.release->subscriptions->empty();
  }
  if (fetched.owned || fetched.subscribed) fetched.status = LicenseStatus::Owned;
  return fetched;
}

LicenseStatus LicenseManager::fetchAndStoreLicense(const GameReleaseKey& key) {
  const auto fetched = fetchLicence(key);
  UserLicenses::Instance().add(ResponseFetcher::sender.userId(), key, fetched.status, fetched.owned);
  communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(key);
  return fetched.status;
}

LicenseInformation LicenseManager::fetchAndStoreLicense(DatabaseSession& session, const GameReleaseKey& key) {
  const auto fetched = fetchLicence(key);
  const auto userId = ResponseFetcher::sender.userId();
  UserLicenses::Instance().add(userId, {key}, fetched.status, fetched.owned, session);
  if (fetched.release && fetched.status == LicenseStatus::Owned) {
    session << SubscriptionRelease(
        fetched.release->gameReleaseKey, userId,
        fetched.release->subscriptions.value_or(std::set<external_platforms_fundamentals::SubscriptionName>{}));
  }
  communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(key);
  return LicenseInformation{fetched.status, fetched.owned, fetched.subscribed};
}

LicenseStatus LicenseManager::retrieveLicense(const GameReleaseKey& key, OnlyUseCache onlyUseCache) {
  const auto status = UserLicenses::Instance().status(ResponseFetcher::sender.userId(), key);
  if (onlyUseCache == OnlyUseCache::Yes) return status;
  switch (status) {
    case LicenseStatus::Owned:
      return status;
    case LicenseStatus::Unknown:
    case LicenseStatus::NotOwned:
    case LicenseStatus::Unchecked:
      return fetchAndStoreLicense(key);
  }
  throw error_handling::TracedError(
      fmt::format("Unknown ownership status, {}, for the GameReleaseKey {}.", static_cast<int>(status), key.str()));
}

void LicenseManager::requestInstantLicenseOwnership(const fundamentals::ProductId& productId) {
  const auto products = fundamentals::constants::instantLicenseProducts();
  if (std::find(products.begin(), products.end(), productId) == products.end()) {
    Logger::Warning("Refusing to request an instant licence for product ID {}: it is not an instant-licence product.",
                    productId);
    return;
  }
  if (abortSignal) return;
  if (retrieveLicense(GameReleaseKey(productId), OnlyUseCache::Yes) == LicenseStatus::Owned) return;
  // The licence service request is not available to this client; failing keeps the caller from
  // taking the product as licensed.
  throw error_handling::TracedError(
      fmt::format("An instant licence for product ID {} cannot be requested by this client.", productId));
}

void LicenseManager::add(DatabaseSession& session, const fundamentals::SupportedPlatform& platform,
                         std::span<const GameReleaseInformation> informations) {
  TavrelLibraryApi(ResponseFetcher::sender, abortSignal).add(platform, informations);
  if (abortSignal) return;
  const auto userId = ResponseFetcher::sender.userId();
  std::set<GameReleaseKey> keys;
  for (const auto& information : informations) {
    UserLicenses::Instance().add(sql_fundamentals::ProductLicense(fundamentals::User(userId), information.grk()),
                                 session);
    keys.insert(information.grk());
  }
  if (!keys.empty()) communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(keys);
}

void LicenseManager::add(DatabaseSession& session, const fundamentals::SupportedPlatform& platform,
                         const GameReleaseInformation& information) {
  add(session, platform, std::span<const GameReleaseInformation>(&information, 1));
}

void LicenseManager::remove(DatabaseSession& session, const GameReleaseKey& key) {
  TavrelLibraryApi(ResponseFetcher::sender, abortSignal).remove(key);
  if (abortSignal) return;
  removeLocally(session, {key});
}

void LicenseManager::remove(DatabaseSession& session, const std::vector<GameReleaseKey>& keys) {
  TavrelLibraryApi api(ResponseFetcher::sender, abortSignal);
  const auto hold = api.lockForWriting();
  if (!hold.ownsLock()) return;
  remove(session, keys, hold);
}

void LicenseManager::remove(DatabaseSession& session, const std::vector<GameReleaseKey>& keys,
                            const internals::TavrelLibraryWriteLock& held) {
  TavrelLibraryApi(ResponseFetcher::sender, abortSignal).remove(keys, held);
  if (abortSignal) return;
  removeLocally(session, keys);
}

void LicenseManager::removeLocally(DatabaseSession& session, const std::vector<GameReleaseKey>& keys) {
  internals::processRemovedKeys(keys, ResponseFetcher::sender.userId(), session);
  const auto changed = keySet(keys);
  if (!changed.empty()) communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(changed);
}

std::map<GameReleaseKey, LicenseStatus> retrieveOwnershipStatusForProduct(const GameReleaseKey& baseKey,
                                                                          const std::vector<GameReleaseKey>& dlcKeys,
                                                                          LicenseManager& manager,
                                                                          OnlyUseCache onlyUseCache) {
  std::map<GameReleaseKey, LicenseStatus> statuses;
  statuses[baseKey] = manager.retrieveLicense(baseKey, onlyUseCache);
  for (const auto& key : dlcKeys) statuses[key] = manager.retrieveLicense(key, onlyUseCache);
  return statuses;
}

}  // namespace tavrel::user_library
