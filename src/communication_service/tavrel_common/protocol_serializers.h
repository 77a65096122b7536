#pragma once
// Conversions between the gameplay messages of the service's protocol (sort 1) and the
// game-service records: leaderboards, leaderboard entries, achievements, statistics and time
// played, and the protocol's environment, region and overlay enumerations. Serializers have a
// static `FromPb` (message to record; false for a value the record cannot hold, what was filled
// before staying filled) and a static `ToPb` (record to message; appends to repeated fields,
// leaves out a value outside the protocol's range and never fails).
//
//   std::map<tavrel::common::UserStatID, tavrel::common::UserStat> stats;
//   if (!GetUserStatsResponseSerializer::FromPb(response, stats)) answer(400);
//   GetUserAchievementsResponseSerializer::ToPb(achievements, reply);
//
// Ids travel as their whole 64-bit values (a user's with its type byte); times as whole seconds
// of which 32 bits are kept. Stateless, any thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/endpoint_provider.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/user_stat.h"

namespace tavrel::protocols::communication_service {

class CreateLeaderboardRequest;
class GetLeaderboardEntriesResponse;
class GetLeaderboardsByKeyRequest;
class GetLeaderboardsResponse;
class GetUserAchievementsResponse;
class GetUserAchievementsResponse_UserAchievement;
class GetUserStatsResponse;
class GetUserStatsResponse_UserStat;
class GetUserTimePlayedResponse;
enum EnvironmentType : int;
enum Region : int;
enum OverlayStateChangeNotification_OverlayState : int;
enum StartGameSessionRequest_OverlaySupport : int;

using UserStatMap = std::map<common::UserStatID, common::UserStat>;
using LeaderboardDefinitionMap = std::map<common::LeaderboardDefinitionID, common::LeaderboardDefinition>;

class CreateLeaderboardRequestSerializer {
public:
  static bool FromPb(const CreateLeaderboardRequest& request, common::LeaderboardDefinition& definition);
  static void ToPb(const common::LeaderboardDefinition& definition, CreateLeaderboardRequest& request);
};

class GetLeaderboardsByKeyRequestSerializer {
public:
  // False, the set untouched, without any key.
  static bool FromPb(const GetLeaderboardsByKeyRequest& request, std::set<std::string>& keys);
  static void ToPb(const std::set<std::string>& keys, GetLeaderboardsByKeyRequest& request);
};

class GetLeaderboardsResponseSerializer {
public:
  static bool FromPb(const GetLeaderboardsResponse& response, LeaderboardDefinitionMap& definitions);
  static void ToPb(const LeaderboardDefinitionMap& definitions, GetLeaderboardsResponse& response);
};

class GetLeaderboardEntriesResponseSerializer {
public:
  static bool FromPb(const GetLeaderboardEntriesResponse& response, std::uint32_t& totalCount,
                     std::vector<common::LeaderboardEntry>& entries);
  static void ToPb(std::uint32_t totalCount, const std::vector<common::LeaderboardEntry>& entries,
                   GetLeaderboardEntriesResponse& response);
};

class GetUserAchievementsResponseSerializer {
public:
  // Gives the response a new achievement map.
  static bool FromPb(const GetUserAchievementsResponse& response, common::UserAchievementsResponse& achievements);
  // The record ends committed.
  static bool FromPb(const GetUserAchievementsResponse_UserAchievement& element, common::UserAchievement& achievement);
  static void ToPb(const common::UserAchievementsResponse& achievements, GetUserAchievementsResponse& response);
  // `unlock_time` only for an unlocked achievement.
  static void ToPb(const common::UserAchievement& achievement, GetUserAchievementsResponse_UserAchievement& element);
};

// The value part of one statistic: kind, value, default, limits and the increment-only flag.
class StatSerializer {
public:
  static bool FromPb(const GetUserStatsResponse_UserStat& element, common::UserStat& stat);
  static void ToPb(const common::UserStat& stat, GetUserStatsResponse_UserStat& element);
};

class GetUserStatsResponseSerializer {
public:
  static bool FromPb(const GetUserStatsResponse& response, UserStatMap& stats);
  // An average rate also needs its window.
  static bool FromPb(const GetUserStatsResponse_UserStat& element, common::UserStat& stat);
  static void ToPb(const UserStatMap& stats, GetUserStatsResponse& response);
  static void ToPb(const common::UserStat& stat, GetUserStatsResponse_UserStat& element);
};

class GetUserTimePlayedResponseSerializer {
public:
  static bool FromPb(const GetUserTimePlayedResponse& response, zarn::TimeInterval& timePlayed);
  static void ToPb(const zarn::TimeInterval& timePlayed, GetUserTimePlayedResponse& response);
};

}  // namespace tavrel::protocols::communication_service

namespace tavrel::common {

enum class OverlayState : std::int32_t {
  NONE = 0,
  NOT_SUPPORTED = 1,
  DISABLED = 2,
  FAILED_TO_INITIALIZE = 3,
  INITIALIZED = 4
};
enum class OverlaySupport : std::int32_t { NOT_AVAILABLE = 0, ENABLED = 1, DISABLED = 2 };

// From the protocol: false for a number outside the protocol's values (environment and region
// then unchanged, overlay values 0). To the protocol: a value without a protocol number leaves
// the target unchanged.
class EnvironmentTypePbConverter {
public:
  static bool Convert(protocols::communication_service::EnvironmentType from, EnvironmentType& to);
  static void Convert(EnvironmentType from, protocols::communication_service::EnvironmentType& to);
};

class RegionPbConverter {
public:
  static bool Convert(protocols::communication_service::Region from, RegionType& to);
  static void Convert(RegionType from, protocols::communication_service::Region& to);
};

class OverlayStatePbConverter {
public:
  static bool Convert(protocols::communication_service::OverlayStateChangeNotification_OverlayState from,
                      OverlayState& to);
  static void Convert(OverlayState from,
                      protocols::communication_service::OverlayStateChangeNotification_OverlayState& to);
};

// The protocol's disabled (1) and enabled (2) are the model's 2 and 1.
class OverlaySupportPbConverter {
public:
  static bool Convert(protocols::communication_service::StartGameSessionRequest_OverlaySupport from,
                      OverlaySupport& to);
  static void Convert(OverlaySupport from,
                      protocols::communication_service::StartGameSessionRequest_OverlaySupport& to);
};

}  // namespace tavrel::common
