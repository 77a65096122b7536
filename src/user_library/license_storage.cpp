#include "user_library/license_storage.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "external_platforms/external_game_compatibilities.h"
#include "fundamentals/license_status.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/user.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/subscription_release.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {

using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::UserLicenses;

ProcessedLibraryReleases processLibraryReleases(std::uint64_t userId, const std::vector<LibraryObject>& releases) {
  ProcessedLibraryReleases processed;
  for (const auto& release : releases) {
    // Only an explicit false means not owned.
    const bool owned = !release.isOwned || *release.isOwned;
    const auto names = release.subscriptions.value_or(std::set<external_platforms_fundamentals::SubscriptionName>{});
    if (owned) processed.ownedKeys.push_back(release.gameReleaseKey);
    if (!names.empty()) processed.subscriptionKeys.push_back(release.gameReleaseKey);
    if (!owned && names.empty()) continue;
    processed.subscriptionReleases.emplace_back(release.gameReleaseKey, userId, names);
    processed.purchaseDates.emplace_back(release.gameReleaseKey, userId, release.ownedSince, release.dateCreated);
  }
  return processed;
}

LicensedGameReleaseKeys storeLicensedLibrary(DatabaseSession& session, std::uint64_t userId,
                                             const std::vector<LibraryObject>& releases) {
  Logger::Info("Processing {} licenses.", releases.size());
  const auto processed = processLibraryReleases(userId, releases);
  std::vector<GameReleaseKey> allKeys;
  allKeys.reserve(releases.size());
  for (const auto& release : releases) allKeys.push_back(release.gameReleaseKey);

  {
    const fundamentals::ScopeTimer timer(
        fmt::format("fetchAndStoreLicensedGrks: store {} release(s)", releases.size()));
    auto guard = sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked("fetchAndStoreLicensedGrks", session);
    sql_fundamentals::storeLibraryReleases(session, userId, allKeys);
    sql_fundamentals::storeLicensedReleases(session, userId, processed.subscriptionKeys, false);
    sql_fundamentals::storeLicensedReleases(session, userId, processed.ownedKeys, true);
    for (const auto& release : processed.subscriptionReleases) session << release;
    sql_fundamentals::storeProductPurchaseDates(session, userId, processed.purchaseDates);
  }

  auto& licences = UserLicenses::Instance();
  licences.add(userId, processed.subscriptionKeys, LicenseStatus::Owned, false);
  licences.add(userId, processed.ownedKeys, LicenseStatus::Owned, true);
  return LicensedGameReleaseKeys{processed.ownedKeys, processed.subscriptionKeys};
}

std::vector<GameReleaseKey> licensedBeforeFetch(DatabaseSession& session, std::uint64_t userId) {
  auto& licences = UserLicenses::Instance();
  if (!licences.hasOwnerships(userId)) licences.initialize(session);
  auto keys = licences.licensesOfUser(userId);
  std::sort(keys.begin(), keys.end());
  return keys;
}

LicenceChanges compareLicences(const std::vector<GameReleaseKey>& previous, const LicensedGameReleaseKeys& fetched) {
  std::set<GameReleaseKey> current(fetched.ownedKeys.begin(), fetched.ownedKeys.end());
  current.insert(fetched.subscriptionKeys.begin(), fetched.subscriptionKeys.end());
  LicenceChanges changes;
  std::set_difference(previous.begin(), previous.end(), current.begin(), current.end(),
                      std::back_inserter(changes.removed));
  std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(),
                      std::back_inserter(changes.newlyLicensed));
  return changes;
}

void processRemovedKeys(const std::vector<GameReleaseKey>& keys, std::uint64_t userId, DatabaseSession& session) {
  const fundamentals::ScopeTimer timer(fmt::format("processRemovedKeys ({} keys)", keys.size()));
  auto& licences = UserLicenses::Instance();
  for (const auto& key : keys) {
    sql_fundamentals::LibraryRelease(fundamentals::User{userId}, key).remove(session);
    licences.add(userId, key, LicenseStatus::NotOwned, false);
    const sql_fundamentals::ProductPurchaseDate date(key, userId);
    if (date.exists(session)) date.remove(session);
  }
  if (!keys.empty()) external_platforms::pruneExternalGameCompatibilities(session);
}

}  // namespace tavrel::user_library::internals
