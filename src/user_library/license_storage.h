#pragma once
// Storing the user's entitlements as the library service lists them, and comparing them with
// what the user had before: the releases that became licensed and those that were removed.
//
//   const auto before = licensedBeforeFetch(session, userId);
//   const auto fetched = storeLicensedLibrary(session, userId, api.fetchLibraryReleases());
//   const auto changes = compareLicences(before, fetched);
//   processRemovedKeys(changes.removed, userId, session);

#include <cstdint>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "user_library/subscription_release.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library::internals {

struct LibraryObject;

struct LicensedGameReleaseKeys {
  // Owned outright, in response order.
  std::vector<fundamentals::GameReleaseKey> ownedKeys;
  // With at least one subscription name, in response order.
  std::vector<fundamentals::GameReleaseKey> subscriptionKeys;
};

// The working record of one whole-library answer: subscription names and purchase dates of every
// owned or subscribed release.
struct ProcessedLibraryReleases {
  std::vector<fundamentals::GameReleaseKey> ownedKeys;
  std::vector<fundamentals::GameReleaseKey> subscriptionKeys;
  std::vector<SubscriptionRelease> subscriptionReleases;
  std::vector<sql_fundamentals::ProductPurchaseDate> purchaseDates;
};

struct LicenceChanges {
  std::vector<fundamentals::GameReleaseKey> removed;
  std::vector<fundamentals::GameReleaseKey> newlyLicensed;
};

// Releases that are neither owned (an absent owned field counts as owned) nor subscribed are left
// out.
ProcessedLibraryReleases processLibraryReleases(std::uint64_t userId, const std::vector<LibraryObject>& releases);

// Library rows for every release; licences, subscription names and purchase dates for the owned
// and subscribed ones (an owned release that is also subscribed stays owned); the process-wide
// licence table follows.
LicensedGameReleaseKeys storeLicensedLibrary(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                             const std::vector<LibraryObject>& releases);

// The user's licensed releases in key order. When the process-wide table has nothing of the user
// yet (the first fetch of a run) it is filled from the database first, so that only releases new
// since the last run count as newly licensed.
std::vector<fundamentals::GameReleaseKey> licensedBeforeFetch(sql_fundamentals::DatabaseSession& session,
                                                              std::uint64_t userId);

// Both in key order; `previous` must be sorted.
LicenceChanges compareLicences(const std::vector<fundamentals::GameReleaseKey>& previous,
                               const LicensedGameReleaseKeys& fetched);

// Drops each key's library row and purchase date and marks it not owned in the licence table;
// compatibilities of releases no library holds any more go too.
void processRemovedKeys(const std::vector<fundamentals::GameReleaseKey>& keys, std::uint64_t userId,
                        sql_fundamentals::DatabaseSession& session);

}  // namespace tavrel::user_library::internals
