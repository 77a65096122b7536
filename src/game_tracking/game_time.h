#pragma once
// The play time the client counted itself for one user and release (rows of "GameTimes").
//
//   TavrelDb db("Forgetting a game");
//   game_tracking::game_time::wipeLocalGameTime(db.session(), key, userId);

#include <cstdint>

#include "fundamentals/game_release_key.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::game_tracking::game_time {

// A release without a counted time is no error.
void wipeLocalGameTime(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                       std::uint64_t userId);

}  // namespace tavrel::game_tracking::game_time
