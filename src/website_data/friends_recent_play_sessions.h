#pragma once
// The last answer of the friends-activity service for one user, cached in the product
// database's "FriendsRecentPlaySessions" table (one row per user) so that the page can be served
// without a request while the copy is fresh. The content is the service's text, never parsed here.
//
//   FriendsRecentPlaySessions cached(userId);
//   if (hasEntry(db.session(), cached)) db.session() >> cached;
//   if (isFriendsRecentPlaySessionsCacheStale(cached.createdAt(), now, maxAge)) {
//     db.session() << FriendsRecentPlaySessions(userId, fetched(), now);
//   }

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "sql_fundamentals/entity.h"

namespace tavrel::website_data {

class FriendsRecentPlaySessions : public sql_fundamentals::Entity {
public:
  // Empty content, made at the epoch.
  explicit FriendsRecentPlaySessions(std::uint64_t userId);
  FriendsRecentPlaySessions(std::uint64_t userId, std::string content, std::chrono::sys_seconds createdAt);

  std::uint64_t userId() const { return userId_; }
  const std::string& content() const { return content_; }
  std::chrono::sys_seconds createdAt() const { return createdAt_; }

  // `InvalidData` for user 0, `MissingEntity` without a row, else `Retrieved`.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // `InvalidData` for user 0; `AlreadyUpToDate` (nothing written) when the row holds the same
  // content and time; `Updated`; or `Inserted` after making sure the user's row exists.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const FriendsRecentPlaySessions& left, const FriendsRecentPlaySessions& right) {
    return left.userId_ == right.userId_ && left.content_ == right.content_ && left.createdAt_ == right.createdAt_;
  }

private:
  std::uint64_t userId_;
  std::string content_;
  std::chrono::sys_seconds createdAt_{};
};

// The cache rule of the sessions' page: a copy is fetched again only when `maxAge` is not 0 and
// the copy is strictly older than it.
bool isFriendsRecentPlaySessionsCacheStale(std::chrono::sys_seconds createdAt, std::chrono::sys_seconds now,
                                           std::chrono::seconds maxAge);

}  // namespace tavrel::website_data
