#pragma once
// Conversions between the gameplay messages of the peer's communication-service protocol and
// the gameplay model: statistics, global statistics, achievements, leaderboards, leaderboard
// entries and time played. Each serializer has a static `FromPb` (message to model; false for
// a message the model cannot hold, the model then possibly part-filled and to be dropped) and
// a static `ToPb` (model to message; appends to repeated fields and never fails).
//
//   tavrel::common_1_92_2::UserStatMap stats;
//   if (!GetUserStatsResponseSerializer::FromPb(response, stats)) { /* invalid data */ }
//   CreateLeaderboardRequest request;
//   CreateLeaderboardRequestSerializer::ToPb(definition, request);
//
// Ids travel as their whole 64-bit values; times as whole seconds in 32 bits (the remainder
// dropped, and only the low 32 bits of a later time kept), held in the model as microseconds.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "peer/tavrel_common/gameplay_model.h"

namespace tavrel::protocols::communication_service {

class CreateLeaderboardRequest;
class GetGlobalStatsResponse;
class GetGlobalStatsResponse_GlobalStat;
class GetLeaderboardEntriesResponse;
class GetLeaderboardsByKeyRequest;
class GetLeaderboardsResponse;
class GetUserAchievementsResponse;
class GetUserAchievementsResponse_UserAchievement;
class GetUserStatsResponse;
class GetUserStatsResponse_UserStat;
class GetUserTimePlayedResponse;

namespace model = tavrel::common_1_92_2;

// The value part of one user statistic: kind, value, default, bounds, increment-only flag.
class StatSerializer {
public:
  // False for an undefined kind or a missing value of the kind; the record ends committed.
  static bool FromPb(const GetUserStatsResponse_UserStat& element, model::UserStat& stat);
  static void ToPb(const model::UserStat& stat, GetUserStatsResponse_UserStat& element);
};

class GetUserStatsResponseSerializer {
public:
  // An average rate also needs its window.
  static bool FromPb(const GetUserStatsResponse_UserStat& element, model::UserStat& stat);
  // Later elements of one id replace earlier ones; the map is not cleared first.
  static bool FromPb(const GetUserStatsResponse& response, model::UserStatMap& stats);
  static void ToPb(const model::UserStat& stat, GetUserStatsResponse_UserStat& element);
  static void ToPb(const model::UserStatMap& stats, GetUserStatsResponse& response);
};

class GetGlobalStatsResponseSerializer {
public:
  static bool FromPb(const GetGlobalStatsResponse_GlobalStat& element, model::GlobalStat& stat);
  // Keyed by the statistic's key.
  static bool FromPb(const GetGlobalStatsResponse& response, model::GlobalStatMap& stats);
  static void ToPb(const model::GlobalStat& stat, GetGlobalStatsResponse_GlobalStat& element);
  static void ToPb(const model::GlobalStatMap& stats, GetGlobalStatsResponse& response);
};

class GetUserAchievementsResponseSerializer {
public:
  static bool FromPb(const GetUserAchievementsResponse_UserAchievement& element, model::UserAchievement& achievement);
  // Replaces the response's map with a new one.
  static bool FromPb(const GetUserAchievementsResponse& message, model::UserAchievementsResponse& response);
  static void ToPb(const model::UserAchievement& achievement, GetUserAchievementsResponse_UserAchievement& element);
  static void ToPb(const model::UserAchievementsResponse& response, GetUserAchievementsResponse& message);
};

class CreateLeaderboardRequestSerializer {
public:
  static bool FromPb(const CreateLeaderboardRequest& request, model::LeaderboardDefinition& definition);
  // An undefined sort method or display type is left out.
  static void ToPb(const model::LeaderboardDefinition& definition, CreateLeaderboardRequest& request);
};

class GetLeaderboardsResponseSerializer {
public:
  static bool FromPb(const GetLeaderboardsResponse& response, model::LeaderboardDefinitionMap& definitions);
  static void ToPb(const model::LeaderboardDefinitionMap& definitions, GetLeaderboardsResponse& response);
};

class GetLeaderboardEntriesResponseSerializer {
public:
  // Appends to `entries`; never fails.
  static bool FromPb(const GetLeaderboardEntriesResponse& response, std::uint32_t& totalCount,
                     std::vector<model::LeaderboardEntry>& entries);
  static void ToPb(std::uint32_t totalCount, const std::vector<model::LeaderboardEntry>& entries,
                   GetLeaderboardEntriesResponse& response);
};

class GetLeaderboardsByKeyRequestSerializer {
public:
  // False for a request without keys.
  static bool FromPb(const GetLeaderboardsByKeyRequest& request, std::set<std::string>& keys);
  static void ToPb(const std::set<std::string>& keys, GetLeaderboardsByKeyRequest& request);
};

class GetUserTimePlayedResponseSerializer {
public:
  static bool FromPb(const GetUserTimePlayedResponse& response, zarn_1_92_2::TimeInterval& timePlayed);
  static void ToPb(const zarn_1_92_2::TimeInterval& timePlayed, GetUserTimePlayedResponse& response);
};

}  // namespace tavrel::protocols::communication_service
