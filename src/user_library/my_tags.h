#pragma once
// `MyTags` is one user's free-text tags on one release, kept in the product database
// ("UserReleaseTags", with the "hasTagsFetched" mark of "UserReleaseProperties" telling a known
// empty list from one never fetched). The bulk readers give a user's tags in one statement each.
// Tags always travel to SQL as bound values, whatever quotes they hold.
//
//   TavrelDb db("Store tags");
//   db.session() << MyTags(key, userId, {"rpg", "Bob's picks"});
//   const auto tagged = allTagsFor(db.session(), userId, {"rpg"});   // full records
//
// Operations run on the caller's session and open no transaction: run them inside one.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::user_library::internals {

class MyTags : public sql_fundamentals::Entity {
public:
  MyTags(fundamentals::GameReleaseKey key, std::uint64_t userId);
  MyTags(fundamentals::GameReleaseKey key, std::uint64_t userId, std::set<std::string> tags);
  MyTags(const MyTags&) = default;
  MyTags& operator=(const MyTags&) = default;

  const fundamentals::GameReleaseKey& key() const { return key_; }
  std::uint64_t userId() const { return userId_; }
  const std::set<std::string>& tags() const { return tags_; }

  // `Retrieved` with the stored tags, also an empty set when only the mark is set;
  // `MissingEntity` (tags untouched) or `InvalidData` for an unknown platform or empty id.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // Makes the stored tags equal to these and sets the mark: `AlreadyUpToDate` (nothing written),
  // `Inserted`, `NoRecordsModified`, or `InvalidData` for an unusable key or user 0.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  // Clears the mark and deletes the tags; throws `GeneralDatabaseError` when there was nothing.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  // At least one tag row, or the mark set.
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const MyTags& left, const MyTags& right) {
    return left.key_ == right.key_ && left.userId_ == right.userId_ && left.tags_ == right.tags_;
  }

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_;
  std::set<std::string> tags_;
};

// "GRK=<key>, userId=<id>, tags={"a", "b"}"
std::ostream& operator<<(std::ostream& stream, const MyTags& tags);

// Orders records by release key, then user; tags take no part.
struct MyTagsKeyCompare {
  bool operator()(const MyTags& left, const MyTags& right) const;
};
using MyTagsSet = std::set<MyTags, MyTagsKeyCompare>;

struct MyTagsVisitorIdType {
  std::uint64_t userId;
  fundamentals::GameReleaseKey key;
  friend bool operator==(const MyTagsVisitorIdType&, const MyTagsVisitorIdType&) = default;
};

struct MyTagsVisitorIdHash {
  std::size_t operator()(const MyTagsVisitorIdType& id) const;
};

// Absent without a "UserReleaseProperties" row.
fundamentals::Optional<bool> readHasTagsFetched(sql_fundamentals::DatabaseSession& session,
                                                const fundamentals::GameReleaseKey& key, std::uint64_t userId);
// Creates the row when needed; throws `GeneralDatabaseError` unless exactly one row changed.
void writeHasTagsFetched(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                         std::uint64_t userId, bool value);

// Every release of the user with tags or a set mark (the latter with an empty set).
MyTagsSet allTagsFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId);
// Every release of the user carrying at least one of `tags`, each with all of its tags.
MyTagsSet allTagsFor(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                     const std::set<std::string>& tags);
std::unordered_map<MyTagsVisitorIdType, MyTags, MyTagsVisitorIdHash> allTagsForVisitor(
    sql_fundamentals::DatabaseSession& session, std::uint64_t userId);

}  // namespace tavrel::user_library::internals
