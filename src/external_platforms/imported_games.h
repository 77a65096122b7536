#pragma once
// What an integration reports of the user's games on its platform: the games owned there, the
// games each subscription makes available and each game's library settings there.
//
//   ImportedGame owned{GameReleaseKey("steam_730")};
//   SubscriptionGame offered{GameReleaseKey("xboxone_9"), "Title", std::nullopt, std::nullopt};

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "fundamentals/game_release_key.h"

namespace tavrel::external_platforms_fundamentals {

struct ImportedGame {
  ImportedGame(fundamentals::GameReleaseKey key, std::optional<std::string> gameTitle = std::nullopt)
      : releaseKey(std::move(key)), title(std::move(gameTitle)) {}

  fundamentals::GameReleaseKey releaseKey;
  std::optional<std::string> title;
  friend bool operator==(const ImportedGame&, const ImportedGame&) = default;
};

// A game's settings in the other platform's library.
struct GameLibrarySettings {
  std::set<std::string> tags;
  bool hidden = false;
  friend bool operator==(const GameLibrarySettings&, const GameLibrarySettings&) = default;
};

struct SubscriptionGame {
  fundamentals::GameReleaseKey releaseKey;
  std::optional<std::string> title;
  // Seconds since the epoch.
  std::optional<std::int64_t> startTime;
  std::optional<std::int64_t> endTime;
  friend bool operator==(const SubscriptionGame&, const SubscriptionGame&) = default;
};

}  // namespace tavrel::external_platforms_fundamentals
