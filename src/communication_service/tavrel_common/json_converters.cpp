#include "communication_service/tavrel_common/json_converters.h"

#include <json/value.h>

#include <optional>

#include "communication_service/zarn_utils/encoding/base64_encoder.h"
#include "communication_service/zarn_utils/json/json_object.h"

namespace tavrel::common {

namespace {

// Converts each element into a fresh record and inserts it under its key, never replacing.
template <typename Map, typename Convert, typename KeyOf>
bool ConvertArrayToMap(zarn::JsonArray& array, Map& map, Convert convert, KeyOf keyOf) {
  const std::uint32_t length = array.GetLength();
  for (std::uint32_t index = 0; index < length; ++index) {
    zarn::JsonObject element;
    if (!array.Get(index, element)) return false;
    typename Map::mapped_type record;
    if (!convert(element, record)) return false;
    map.emplace(keyOf(record), std::move(record));
  }
  return true;
}

// The default (0 when absent) and the limits that are present, read as `Number`.
template <typename Number>
bool ReadStatLimits(zarn::JsonObject& object, UserStat::Limits<Number>& limits) {
  std::optional<Number> defaultValue;
  if (!object.Get("default_value", defaultValue, false)) return false;
  limits.defaultValue = defaultValue.value_or(Number{});
  return object.Get("min_value", limits.minValue, false) && object.Get("max_value", limits.maxValue, false) &&
         object.Get("max_change", limits.maxChange, false);
}

}  // namespace

bool UserStatJsonConverter::Convert(zarn::JsonObject& object, UserStat& stat) {
  UserStatID id;
  std::string key;
  bool incrementOnly = false;
  StatValueType type = StatValueType::UNDEFINED;
  if (!object.Get("stat_id", id, &UserStatID::Parse, true)) return false;
  stat.SetID(id);
  if (!object.Get("stat_key", key, true)) return false;
  stat.SetKey(key);
  if (!object.Get("increment_only", incrementOnly, true)) return false;
  stat.SetIncrementOnly(incrementOnly);
  if (!object.Get("type", type, &UserStat::ParseValueType, true)) return false;
  if (type == StatValueType::INT) {
    std::int32_t value = 0;
    if (!object.Get("value", value, true)) return false;
    stat.SetValueType(type);
    stat.SetIntValue(value);
    if (!ReadStatLimits(object, stat.GetIntLimits())) return false;
  } else {
    float value = 0;
    if (!object.Get("value", value, true)) return false;
    stat.SetValueType(type);
    stat.SetFloatValue(value);
    if (type == StatValueType::AVGRATE) {
      double window = 0;
      if (!object.Get("window", window, true)) return false;
      stat.SetWindow(window);
    }
    if (!ReadOptionalFloatValues(object, stat)) return false;
  }
  stat.Commit();
  return true;
}

bool UserStatJsonConverter::ReadOptionalFloatValues(zarn::JsonObject& object, UserStat& stat) {
  return ReadStatLimits(object, stat.GetFloatLimits());
}

bool UserStatsJsonConverter::Convert(zarn::JsonArray& array, UserStatMap& stats) {
  return ConvertArrayToMap(array, stats, &UserStatJsonConverter::Convert,
                           [](const UserStat& stat) { return stat.GetID(); });
}

bool GlobalStatJsonConverter::Convert(zarn::JsonObject& object, GlobalStat& stat) {
  GlobalStatID id;
  std::string key;
  StatValueType type = StatValueType::UNDEFINED;
  if (!object.Get("stat_id", id, &GlobalStatID::Parse, true)) return false;
  stat.SetID(id);
  if (!object.Get("stat_key", key, true)) return false;
  stat.SetKey(key);
  if (!object.Get("type", type, &GlobalStat::ParseValueType, true)) return false;
  if (type == StatValueType::INT) {
    std::int64_t value = 0;
    if (!object.Get("value", value, true)) return false;
    stat.SetValueType(type);
    stat.SetIntValue(value);
  } else {
    double value = 0;
    if (!object.Get("value", value, true)) return false;
    stat.SetValueType(type);
    stat.SetFloatValue(value);
  }
  return true;
}

bool GlobalStatsJsonConverter::Convert(zarn::JsonArray& array, GlobalStatMap& stats) {
  return ConvertArrayToMap(array, stats, &GlobalStatJsonConverter::Convert,
                           [](const GlobalStat& stat) { return stat.GetKey(); });
}

bool UserAchievementJsonConverter::Convert(zarn::JsonObject& object, UserAchievement& achievement) {
  UserAchievementID id;
  if (!object.Get("achievement_id", id, &UserAchievementID::Parse, true)) return false;
  achievement.SetAchievementID(id);
  const struct {
    const char* name;
    void (UserAchievement::*set)(const std::string&);
  } texts[] = {
      {"achievement_key", &UserAchievement::SetKey},
      {"name", &UserAchievement::SetName},
      {"description", &UserAchievement::SetDescription},
      {"image_url_locked", &UserAchievement::SetImageUrlLocked},
      {"image_url_unlocked", &UserAchievement::SetImageUrlUnlocked},
  };
  for (const auto& text : texts) {
    std::string value;
    if (!object.Get(text.name, value, true)) return false;
    (achievement.*text.set)(value);
  }
  bool visible = false;
  if (!object.Get("visible", visible, true)) return false;
  achievement.SetVisibleWhileLocked(visible);
  zarn::Time unlockTime;
  if (!object.Has("date_unlocked") || object.IsNull("date_unlocked")) {
    // Locked: the record keeps its unlock time.
  } else if (!object.Get("date_unlocked", unlockTime, &zarn::Time::ParseISO8601String, true)) {
    return false;
  } else {
    achievement.SetUnlockTime(unlockTime);
  }
  float rarity = 0;
  if (!object.Get("rarity", rarity, true)) return false;
  achievement.SetRarity(rarity);
  std::string description;
  std::string slug;
  if (!object.Get("rarity_level_description", description, true)) return false;
  achievement.SetRarityLevelDescription(description);
  if (!object.Get("rarity_level_slug", slug, true)) return false;
  achievement.SetRarityLevelSlug(slug);
  achievement.Commit();
  return true;
}

bool UserAchievementsJsonConverter::Convert(zarn::JsonArray& array, UserAchievementMap& achievements) {
  return ConvertArrayToMap(array, achievements, &UserAchievementJsonConverter::Convert,
                           [](const UserAchievement& achievement) { return achievement.GetAchievementID(); });
}

bool GetUserAchievementsResponseJsonConverter::Convert(zarn::JsonObject& object,
                                                       const std::shared_ptr<UserAchievementsResponse>& response) {
  std::string mode;
  if (!object.Get("achievements_mode", mode, true)) return false;
  response->SetAchievementsMode(mode);
  zarn::JsonArray items;
  if (!object.Get("items", items, true)) return false;
  auto achievements = std::make_shared<UserAchievementMap>();
  response->SetUserAchievementMap(achievements);
  return UserAchievementsJsonConverter::Convert(items, *achievements);
}

bool LeaderboardDefinitionJsonConverter::Convert(zarn::JsonObject& object, LeaderboardDefinition& definition) {
  LeaderboardDefinitionID id;
  std::string key;
  std::string name;
  auto sortMethod = LeaderboardDefinition::SORT_METHOD_NONE;
  auto displayType = LeaderboardDefinition::DISPLAY_TYPE_NONE;
  if (!object.Get("id", id, &LeaderboardDefinitionID::Parse, true)) return false;
  definition.SetLeaderboardID(id);
  if (!object.Get("key", key, true)) return false;
  definition.SetKey(key);
  if (!object.Get("name", name, true)) return false;
  definition.SetName(name);
  if (!object.Get("sort_method", sortMethod, &LeaderboardDefinition::ParseSortMethod, true)) return false;
  definition.SetSortMethod(sortMethod);
  if (!object.Get("display_type", displayType, &LeaderboardDefinition::ParseDisplayType, true)) return false;
  definition.SetDisplayType(displayType);
  return true;
}

void LeaderboardDefinitionJsonConverter::Convert(const LeaderboardDefinition& definition, zarn::JsonObject& object) {
  Json::Value& value = object.GetRawValue();
  if (definition.GetLeaderboardID().IsValid()) value["id"] = definition.GetLeaderboardID().ToString();
  value["key"] = definition.GetKey();
  value["name"] = definition.GetName();
  value["sort_method"] = LeaderboardDefinition::SerializeSortMethod(definition.GetSortMethod());
  value["display_type"] = LeaderboardDefinition::SerializeDisplayType(definition.GetDisplayType());
}

bool LeaderboardDefinitionsJsonConverter::Convert(zarn::JsonArray& array, LeaderboardDefinitionMap& definitions) {
  return ConvertArrayToMap(
      array, definitions,
      [](zarn::JsonObject& element, LeaderboardDefinition& definition) {
        return LeaderboardDefinitionJsonConverter::Convert(element, definition);
      },
      [](const LeaderboardDefinition& definition) { return definition.GetLeaderboardID(); });
}

bool LeaderboardEntryJsonConverter::Convert(zarn::JsonObject& object, LeaderboardEntry& entry) {
  std::uint32_t rank = 0;
  std::int32_t score = 0;
  UserID user;
  if (!object.Get("rank", rank, true)) return false;
  entry.SetRank(rank);
  if (!object.Get("score", score, true)) return false;
  entry.SetScore(score);
  if (!object.Get("user_id", user, &UserID::Parse, true)) return false;
  entry.SetUserID(user);
  std::optional<std::string> details;
  if (!object.Get("details", details, false)) return false;
  if (!details) return true;
  std::string bytes;
  if (!zarn::UrlSafeBase64Encoder::Decode(*details, bytes)) return false;
  entry.SetDetails(bytes);
  return true;
}

bool LeaderboardEntriesJsonConverter::Convert(zarn::JsonArray& array, LeaderboardEntries& entries) {
  const std::uint32_t length = array.GetLength();
  entries.reserve(entries.size() + length);
  for (std::uint32_t index = 0; index < length; ++index) {
    zarn::JsonObject element;
    LeaderboardEntry entry;
    if (!array.Get(index, element) || !LeaderboardEntryJsonConverter::Convert(element, entry)) return false;
    entries.push_back(std::move(entry));
  }
  return true;
}

bool ObjectJsonConverter::Convert(zarn::JsonObject& object, FileMetadata& file) {
  FileSpecifier specifier;
  std::string hash;
  zarn::Time modified;
  if (!object.Get("name", specifier, &FileSpecifier::Parse, true)) return false;
  file.SetSpecifier(specifier);
  if (!object.Get("hash", hash, true)) return false;
  file.SetRemoteVersionHash(hash);
  if (!object.Get("last_modified", modified, &zarn::Time::ParseISO8601String, true)) return false;
  file.SetRemoteVersionTime(modified);
  std::uint64_t size = 0;
  const bool read = object.Get("bytes", size, false);
  file.SetFileSize(size);
  return read;
}

bool ObjectsListJsonConverter::Convert(zarn::JsonArray& array, std::vector<FileMetadata>& files) {
  const std::uint32_t length = array.GetLength();
  files.resize(length);
  for (std::uint32_t index = 0; index < length; ++index) {
    zarn::JsonObject element;
    if (!array.Get(index, element) || !ObjectJsonConverter::Convert(element, files[index])) return false;
  }
  return true;
}

}  // namespace tavrel::common
