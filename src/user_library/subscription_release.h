#pragma once
// `SubscriptionRelease` is one user's release held through subscriptions of another platform:
// the "SubscriptionReleases" rows that tie "Subscriptions" names to the release's licence.
//
//   SubscriptionRelease(key, userId, {{"gamepass"}}).store(session);   // licence must exist
//   for (const auto& release : allSubscriptionReleasesFor(session, userId)) show(release.key);
//   SubscriptionRelease(key, userId).remove(session);                 // every name of it

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "external_platforms/subscription_name.h"
#include "fundamentals/game_release_key.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library {

struct SubscriptionRelease {
  SubscriptionRelease(fundamentals::GameReleaseKey releaseKey, std::uint64_t user,
                      std::set<external_platforms_fundamentals::SubscriptionName> names = {});

  // Adds the missing names and their rows and drops the rows of names no longer in the set.
  // Throws `TracedError` when the release has no licence of the user.
  void store(sql_fundamentals::DatabaseSession& session) const;
  // Drops every subscription row of the release's licence; a release without one is no error.
  void remove(sql_fundamentals::DatabaseSession& session) const;

  fundamentals::GameReleaseKey key;
  std::uint64_t userId;
  std::set<external_platforms_fundamentals::SubscriptionName> subscriptions;

  friend bool operator==(const SubscriptionRelease&, const SubscriptionRelease&) = default;
};

// "GRK=steam_1, user ID=7, subscriptions=('A', 'B')".
std::string toString(const SubscriptionRelease& release);

// Ordered by release key; a stored key that does not parse is skipped with a warning.
std::vector<SubscriptionRelease> allSubscriptionReleasesFor(sql_fundamentals::DatabaseSession& session,
                                                            std::uint64_t userId);

}  // namespace tavrel::user_library
