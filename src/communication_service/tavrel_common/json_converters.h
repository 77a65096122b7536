#pragma once
// JSON forms of the game-service records, as the gameplay and cloud-storage services send
// them: user and global statistics, achievements, leaderboard definitions and entries, and the
// objects of a storage listing. Each `Convert` reads one value into a record, or an array into
// a map or list, and returns false at the first member that is missing, null when required or
// of the wrong kind; the reason stays in the JSON document's error message for the caller to
// log.
//
//   zarn::JsonArray items;
//   std::map<tavrel::common::UserStatID, tavrel::common::UserStat> stats;
//   if (!reply.Get("items", items, true) || !tavrel::common::UserStatsJsonConverter::Convert(items, stats)) {
//     logger.Warning("%s", reply.GetErrorMessage().c_str());
//   }
//
// Array converters never replace an entry already in the map, and keep what they converted
// before a failure.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/user_stat.h"

namespace zarn {
class JsonArray;
class JsonObject;
}  // namespace zarn

namespace tavrel::common {

using UserStatMap = std::map<UserStatID, UserStat>;
using GlobalStatMap = std::map<std::string, GlobalStat>;
using LeaderboardDefinitionMap = std::map<LeaderboardDefinitionID, LeaderboardDefinition>;
using LeaderboardEntries = std::vector<LeaderboardEntry>;

class UserStatJsonConverter {
public:
  static bool Convert(zarn::JsonObject& object, UserStat& stat);

private:
  static bool ReadOptionalFloatValues(zarn::JsonObject& object, UserStat& stat);
};

class UserStatsJsonConverter {
public:
  static bool Convert(zarn::JsonArray& array, UserStatMap& stats);
};

class GlobalStatJsonConverter {
public:
  static bool Convert(zarn::JsonObject& object, GlobalStat& stat);
};

class GlobalStatsJsonConverter {
public:
  // Keyed by "stat_key".
  static bool Convert(zarn::JsonArray& array, GlobalStatMap& stats);
};

class UserAchievementJsonConverter {
public:
  static bool Convert(zarn::JsonObject& object, UserAchievement& achievement);
};

class UserAchievementsJsonConverter {
public:
  static bool Convert(zarn::JsonArray& array, UserAchievementMap& achievements);
};

class GetUserAchievementsResponseJsonConverter {
public:
  // "achievements_mode" and "items"; the response gets a new achievement map.
  static bool Convert(zarn::JsonObject& object, const std::shared_ptr<UserAchievementsResponse>& response);
};

class LeaderboardDefinitionJsonConverter {
public:
  static bool Convert(zarn::JsonObject& object, LeaderboardDefinition& definition);
  // "id" only for a valid id; the enumerations as their texts (empty when unset).
  static void Convert(const LeaderboardDefinition& definition, zarn::JsonObject& object);
};

class LeaderboardDefinitionsJsonConverter {
public:
  static bool Convert(zarn::JsonArray& array, LeaderboardDefinitionMap& definitions);
};

class LeaderboardEntryJsonConverter {
public:
  // "details" is URL-safe Base64 of the game's bytes.
  static bool Convert(zarn::JsonObject& object, LeaderboardEntry& entry);
};

class LeaderboardEntriesJsonConverter {
public:
  // Appended in array order.
  static bool Convert(zarn::JsonArray& array, LeaderboardEntries& entries);
};

class ObjectJsonConverter {
public:
  // "name" (storage name, "/", path), "hash", "last_modified" and optional "bytes".
  static bool Convert(zarn::JsonObject& object, FileMetadata& file);
};

class ObjectsListJsonConverter {
public:
  // The list takes the array's length; element i fills record i.
  static bool Convert(zarn::JsonArray& array, std::vector<FileMetadata>& files);
};

}  // namespace tavrel::common
