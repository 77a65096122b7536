#pragma once
// `GameReleaseKeySerialisation` writes one row of the product database's "ReleaseKeys" table,
// the list of known release keys that other tables refer to. Records that refer to a release
// store one of these first.
//
//   session << GameReleaseKeySerialisation(key);     // Inserted, or AlreadyUpToDate

#include <string>
#include <utility>

#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::sql_fundamentals {

class GameReleaseKeySerialisation : public Entity {
public:
  explicit GameReleaseKeySerialisation(fundamentals::GameReleaseKey key);

  const fundamentals::GameReleaseKey& key() const { return key_; }

  // `InvalidData` for the platform "unknown" or an empty platform product id.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` unless exactly one row went; the rows of other tables that
  // refer to the key go with it.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

private:
  fundamentals::GameReleaseKey key_;
};

// True when the key names a real release: a known platform and a non-empty id on it.
bool isValidReleaseKey(const fundamentals::GameReleaseKey& key);

}  // namespace tavrel::sql_fundamentals
