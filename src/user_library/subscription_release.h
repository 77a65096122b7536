#pragma once
// `SubscriptionRelease` is one user's release held through subscriptions of another platform:
// the "SubscriptionReleases" rows that tie "Subscriptions" names to the release's licence.
//
//   session << SubscriptionRelease(key, userId, {{"gamepass"}});   // licence must exist
//   for (const auto& release : allSubscriptionReleasesFor(session, userId)) show(release.key());
//   deleteEntry(session, SubscriptionRelease(key, userId));        // every name of it

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "external_platforms/subscription_name.h"
#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::user_library {

class SubscriptionRelease : public sql_fundamentals::Entity {
public:
  using Names = std::set<external_platforms_fundamentals::SubscriptionName>;

  // Throws `TracedError` for a key of the platform "unknown" or without a product id, and for user 0.
  SubscriptionRelease(fundamentals::GameReleaseKey key, std::uint64_t userId);
  SubscriptionRelease(fundamentals::GameReleaseKey key, std::uint64_t userId, Names subscriptions);

  const fundamentals::GameReleaseKey& key() const { return key_; }
  std::uint64_t userId() const { return userId_; }
  const Names& subscriptions() const { return subscriptions_; }

  // `MissingEntity` when the release has no subscription row.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // Adds the missing names and drops the rows of names no longer in the set; a name once stored
  // in "Subscriptions" stays. Throws a database error when the release has no licence of the user.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  // Drops every subscription row of the release's licence.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  // Queues a game-data change of the release: its subscriptions changed.
  void entityChanged() const override;

  friend bool operator==(const SubscriptionRelease& left, const SubscriptionRelease& right) {
    return &left == &right ||
           (left.key_ == right.key_ && left.userId_ == right.userId_ && left.subscriptions_ == right.subscriptions_);
  }

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_;
  Names subscriptions_;
};

// "GRK=steam_1, user ID=7, subscriptions=('A', 'B')".
std::string toString(const SubscriptionRelease& release);
std::ostream& operator<<(std::ostream& stream, const SubscriptionRelease& release);

// One record per release of the user, in release-key order; a stored key that does not make a
// record is skipped with a warning.
std::vector<SubscriptionRelease> allSubscriptionReleasesFor(sql_fundamentals::DatabaseSession& session,
                                                            std::uint64_t userId);

}  // namespace tavrel::user_library
