#pragma once
// A user of another platform as the integrations see one: who it is, whether a friend, its name,
// avatar, profile page and presence.
//
//   UserInfo friendOnSteam{{steam, "7656"}, true, "Ann", fundamentals::nullopt,
//                          {PresenceState::Online, "steam_730"_grk, "In a match", fundamentals::nullopt},
//                          fundamentals::nullopt};

#include <cstdint>
#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/supported_platform.h"

namespace tavrel::external_platforms_fundamentals {

struct ExternalUserId {
  fundamentals::SupportedPlatform platform;
  std::string id;

  friend bool operator==(const ExternalUserId&, const ExternalUserId&) = default;
};

// Platforms report other values too; they are kept as they came.
enum class PresenceState : std::int32_t { Online = 1, Offline = 2, Away = 3 };

struct PresenceInfo {
  PresenceState state = PresenceState::Offline;
  fundamentals::Optional<fundamentals::GameReleaseKey> release;
  fundamentals::Optional<std::string> inGameStatus;
  fundamentals::Optional<std::string> fullStatus;

  friend bool operator==(const PresenceInfo&, const PresenceInfo&) = default;
};

struct UserInfo {
  ExternalUserId userId;
  bool isFriend = false;
  std::string userName;
  fundamentals::Optional<std::string> avatarUrl;
  PresenceInfo presence;
  fundamentals::Optional<std::string> profileUrl;

  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

}  // namespace tavrel::external_platforms_fundamentals
