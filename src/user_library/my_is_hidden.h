#pragma once
// `MyIsHidden` is the user's hidden flag of one library release, kept in the column `isHidden`
// of the product database's "UserReleaseProperties" (NULL: no flag stored). The row also carries
// the tags' "hasTagsFetched" mark and the user's tags hang on it, so clearing a flag keeps it.
//
//   TavrelDb db("Hide a game");
//   db.session() << MyIsHidden(key, userId, true);
//   const auto flags = allIsHiddenFor(db.session(), userId);           // every stored flag
//   wipeUserReleasePropertiesFor(db.session(), userId, SupportedPlatform("steam"));

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::user_library {

namespace internals::localdb_visitors {

struct MyIsHiddenVisitorIdType {
  std::uint64_t userId;
  fundamentals::GameReleaseKey key;
  friend bool operator==(const MyIsHiddenVisitorIdType&, const MyIsHiddenVisitorIdType&) = default;
};

struct MyIsHiddenVisitorIdHash {
  std::size_t operator()(const MyIsHiddenVisitorIdType& id) const;
};

}  // namespace internals::localdb_visitors

class MyIsHidden : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  MyIsHidden(fundamentals::GameReleaseKey key, std::uint64_t userId, bool isHidden = false);

  const fundamentals::GameReleaseKey& grk() const { return grk_; }
  std::uint64_t userId() const { return userId_; }
  bool isHidden() const { return isHidden_; }

  // `Retrieved` with the stored flag; `MissingEntity` when none is stored, `InvalidData` for an
  // unknown platform or an empty product id.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // `Inserted`, `Updated`, `AlreadyUpToDate` (nothing written) or `NoRecordsModified`;
  // `InvalidData` for an unusable key or the user 0. A new row stores its key and user first.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Clears the flag, keeping the row; throws `GeneralDatabaseError` when there is no row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const MyIsHidden& left, const MyIsHidden& right) {
    return left.grk_ == right.grk_ && left.userId_ == right.userId_ && left.isHidden_ == right.isHidden_;
  }

private:
  fundamentals::GameReleaseKey grk_;
  std::uint64_t userId_;
  bool isHidden_;
};

using AllIsHidden = std::unordered_map<internals::localdb_visitors::MyIsHiddenVisitorIdType, MyIsHidden,
                                       internals::localdb_visitors::MyIsHiddenVisitorIdHash>;

// Every stored flag of the user.
AllIsHidden allIsHiddenFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId);
// Deletes the user's property rows of the platform's releases, and with them their flags, marks
// and tags.
void wipeUserReleasePropertiesFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                  const fundamentals::SupportedPlatform& platform);

}  // namespace tavrel::user_library
