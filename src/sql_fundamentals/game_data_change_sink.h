#pragma once
// Records announce changes of stored game data (a release's product settings, its ownership)
// through this one hook after they wrote them. The client's start-up points it at the game-data
// message queue; until it does, and in programs without that queue, announcements are dropped,
// so a writer never blocks on or fails for a missing reader.
//
//   setGameDataChangeSink([](const GameReleaseKey& key, GameDataChangedReason reason) {
//     message_queues::pushGameDataChangedForGrk(key, reason);
//   });
//   announceGameDataChange(key, GameDataChangedReason::ProductSettingsChanged);

#include <functional>

#include "client_base/game_data_changed_reason.h"
#include "fundamentals/game_release_key.h"

namespace tavrel::sql_fundamentals {

using GameDataChangeSink =
    std::function<void(const fundamentals::GameReleaseKey&, client_base::GameDataChangedReason)>;

// An empty sink drops announcements again.
void setGameDataChangeSink(GameDataChangeSink sink);
void announceGameDataChange(const fundamentals::GameReleaseKey& key, client_base::GameDataChangedReason reason);

}  // namespace tavrel::sql_fundamentals
