#pragma once
// `LibraryRelease` is one release in one user's library, a row of the product database's
// "LibraryReleases" table; licences refer to it. The free functions handle whole libraries.
//
//   session << LibraryRelease(user, key);                        // fills the row id
//   storeLibraryReleases(session, userId, keys);                  // many at once
//   for (const auto& release : allLibraryReleasesFor(session, userId)) show(release.key());
//   removeAllLibraryReleasesFor(session, userId, "steam"_platform);

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "fundamentals/string_algorithms.h"
#include "fundamentals/supported_platform.h"
#include "fundamentals/user.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::sql_fundamentals {

class LibraryRelease : public Entity {
public:
  // Throws `TracedError` for the user 0 and for a key of the platform "unknown" or without id.
  LibraryRelease(fundamentals::User user, fundamentals::GameReleaseKey key);

  // The "LibraryReleases" row id; 0 until the record is read or stored, and after `remove`.
  std::uint32_t id() const { return id_; }
  const fundamentals::User& user() const { return user_; }
  const fundamentals::GameReleaseKey& key() const { return key_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Stores the release key and the user first when the release is new.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // A missing row is no error.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  // The row id is not compared.
  friend bool operator==(const LibraryRelease& left, const LibraryRelease& right) {
    return left.user_ == right.user_ && left.key_ == right.key_;
  }

private:
  mutable std::uint32_t id_ = 0;
  fundamentals::User user_;
  fundamentals::GameReleaseKey key_;
};

// "GRK='steam_1', user=7".
std::ostream& operator<<(std::ostream& stream, const LibraryRelease& release);

// Adds the keys (and their "ReleaseKeys" rows) to the user's library; keys already there and the
// user's other releases stay as they are. Writes under the session's write lock, taken only
// when the session does not own it.
void storeLibraryReleases(DatabaseSession& session, std::uint64_t userId,
                          const std::vector<fundamentals::GameReleaseKey>& keys);
// The user's releases (row ids left 0). A stored key that is not a valid release key is skipped
// with a warning, so one bad row never hides the rest of the library.
std::vector<LibraryRelease> allLibraryReleasesFor(DatabaseSession& session, std::uint64_t userId);
// Removes the user's releases of the platform, and only those: "nwii" leaves "nwiiu" alone.
void removeAllLibraryReleasesFor(DatabaseSession& session, std::uint64_t userId,
                                 const fundamentals::SupportedPlatform& platform);

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::string_algorithms {
template <>
std::string toString<sql_fundamentals::LibraryRelease>(const sql_fundamentals::LibraryRelease& release);
}  // namespace tavrel::fundamentals::string_algorithms
