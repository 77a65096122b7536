#include "peer/tavrel_common/gameplay_serializers.h"

#include "peer/protocols/communication_service.pb.h"

namespace tavrel::protocols::communication_service {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = zarn_1_92_2::TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND;

std::uint64_t FromSeconds(std::uint32_t seconds) { return std::uint64_t{seconds} * kMicrosecondsPerSecond; }

// The protocol keeps 32 bits of seconds.
std::uint32_t ToSeconds(std::uint64_t microseconds) {
  return static_cast<std::uint32_t>(microseconds / kMicrosecondsPerSecond);
}

bool IsFloatKind(model::StatValueType type) {
  return type == model::STAT_VALUE_TYPE_FLOAT || type == model::STAT_VALUE_TYPE_AVGRATE;
}

template <typename Number>
void SetWhenPresent(bool present, Number value, std::optional<Number>& target) {
  if (present) target = value;
}

bool IsSortMethod(int value) { return value == SORT_METHOD_ASCENDING || value == SORT_METHOD_DESCENDING; }

bool IsDisplayType(int value) { return value >= DISPLAY_TYPE_NUMERIC && value <= DISPLAY_TYPE_TIME_MILLISECONDS; }

// The fields that a definition's element and the create request share, by number.
template <typename Message>
bool ReadDefinitionKinds(const Message& message, model::LeaderboardDefinition& definition) {
  if (!IsSortMethod(message.sort_method()) || !IsDisplayType(message.display_type())) return false;
  definition.SetSortMethod(static_cast<model::LeaderboardDefinition::SortMethod>(message.sort_method()));
  definition.SetDisplayType(static_cast<model::LeaderboardDefinition::DisplayType>(message.display_type()));
  return true;
}

template <typename Message>
void WriteDefinitionKinds(const model::LeaderboardDefinition& definition, Message& message) {
  if (IsSortMethod(definition.GetSortMethod()))
    message.set_sort_method(static_cast<SortMethod>(definition.GetSortMethod()));
  if (IsDisplayType(definition.GetDisplayType())) {
    message.set_display_type(static_cast<DisplayType>(definition.GetDisplayType()));
  }
}

}  // namespace

bool StatSerializer::FromPb(const GetUserStatsResponse_UserStat& element, model::UserStat& stat) {
  if (element.has_increment_only()) stat.SetIncrementOnly(element.increment_only());
  const auto type = static_cast<model::StatValueType>(element.value_type());
  if (type == model::STAT_VALUE_TYPE_INT) {
    if (!element.has_int_value()) return false;
    stat.SetValueType(type);
    stat.SetIntValue(element.int_value());
    auto& definition = stat.GetIntDefinition();
    definition.defaultValue = element.has_int_default_value() ? element.int_default_value() : 0;
    SetWhenPresent(element.has_int_min_value(), element.int_min_value(), definition.minValue);
    SetWhenPresent(element.has_int_max_value(), element.int_max_value(), definition.maxValue);
    SetWhenPresent(element.has_int_max_change(), element.int_max_change(), definition.maxChange);
  } else if (IsFloatKind(type)) {
    if (!element.has_float_value()) return false;
    stat.SetValueType(type);
    stat.SetFloatValue(element.float_value());
    auto& definition = stat.GetFloatDefinition();
    definition.defaultValue = element.has_float_default_value() ? element.float_default_value() : 0.0F;
    SetWhenPresent(element.has_float_min_value(), element.float_min_value(), definition.minValue);
    SetWhenPresent(element.has_float_max_value(), element.float_max_value(), definition.maxValue);
    SetWhenPresent(element.has_float_max_change(), element.float_max_change(), definition.maxChange);
  } else {
    return false;
  }
  stat.Commit();
  return true;
}

void StatSerializer::ToPb(const model::UserStat& stat, GetUserStatsResponse_UserStat& element) {
  element.set_increment_only(stat.IsIncrementOnly());
  const model::StatValueType type = stat.GetValueType();
  if (IsFloatKind(type)) {
    const auto& definition = stat.GetFloatDefinition();
    element.set_value_type(static_cast<ValueType>(type));
    element.set_float_value(stat.GetFloatValue());
    element.set_float_default_value(definition.defaultValue);
    if (definition.minValue) element.set_float_min_value(*definition.minValue);
    if (definition.maxValue) element.set_float_max_value(*definition.maxValue);
    if (definition.maxChange) element.set_float_max_change(*definition.maxChange);
  } else if (type == model::STAT_VALUE_TYPE_INT) {
    const auto& definition = stat.GetIntDefinition();
    element.set_value_type(VALUE_TYPE_INT);
    element.set_int_value(stat.GetIntValue());
    element.set_int_default_value(definition.defaultValue);
    if (definition.minValue) element.set_int_min_value(*definition.minValue);
    if (definition.maxValue) element.set_int_max_value(*definition.maxValue);
    if (definition.maxChange) element.set_int_max_change(*definition.maxChange);
  }
}

bool GetUserStatsResponseSerializer::FromPb(const GetUserStatsResponse_UserStat& element, model::UserStat& stat) {
  stat.SetID(model::UserStatID(element.stat_id()));
  stat.SetKey(element.key());
  if (!StatSerializer::FromPb(element, stat)) return false;
  if (element.value_type() == VALUE_TYPE_AVGRATE) {
    if (!element.has_window_size()) return false;
    stat.SetWindow(element.window_size());
  }
  return true;
}

bool GetUserStatsResponseSerializer::FromPb(const GetUserStatsResponse& response, model::UserStatMap& stats) {
  for (const auto& element : response.user_stats()) {
    model::UserStat stat;
    if (!FromPb(element, stat)) return false;
    stats[stat.GetID()] = stat;
  }
  return true;
}

void GetUserStatsResponseSerializer::ToPb(const model::UserStat& stat, GetUserStatsResponse_UserStat& element) {
  element.set_stat_id(stat.GetID().GetValue());
  element.set_key(stat.GetKey());
  StatSerializer::ToPb(stat, element);
  if (stat.GetValueType() == model::STAT_VALUE_TYPE_AVGRATE) element.set_window_size(stat.GetWindow());
}

void GetUserStatsResponseSerializer::ToPb(const model::UserStatMap& stats, GetUserStatsResponse& response) {
  for (const auto& [id, stat] : stats) ToPb(stat, *response.add_user_stats());
}

bool GetGlobalStatsResponseSerializer::FromPb(const GetGlobalStatsResponse_GlobalStat& element,
                                              model::GlobalStat& stat) {
  stat.SetID(model::GlobalStatID(element.stat_id()));
  stat.SetKey(element.key());
  const auto type = static_cast<model::StatValueType>(element.value_type());
  if (type == model::STAT_VALUE_TYPE_INT) {
    if (!element.has_int_value()) return false;
    stat.SetValueType(type);
    stat.SetIntValue(element.int_value());
  } else if (IsFloatKind(type)) {
    if (!element.has_float_value()) return false;
    stat.SetValueType(type);
    stat.SetFloatValue(element.float_value());
  } else {
    return false;
  }
  stat.Commit();
  if (type == model::STAT_VALUE_TYPE_AVGRATE) {
    if (!element.has_window_size()) return false;
    stat.SetWindow(element.window_size());
  }
  return true;
}

bool GetGlobalStatsResponseSerializer::FromPb(const GetGlobalStatsResponse& response, model::GlobalStatMap& stats) {
  for (const auto& element : response.global_stats()) {
    model::GlobalStat stat;
    if (!FromPb(element, stat)) return false;
    stats[stat.GetKey()] = stat;
  }
  return true;
}

void GetGlobalStatsResponseSerializer::ToPb(const model::GlobalStat& stat, GetGlobalStatsResponse_GlobalStat& element) {
  element.set_stat_id(stat.GetID().GetValue());
  element.set_key(stat.GetKey());
  const model::StatValueType type = stat.GetValueType();
  if (IsFloatKind(type)) {
    element.set_value_type(static_cast<ValueType>(type));
    element.set_float_value(stat.GetFloatValue());
    if (type == model::STAT_VALUE_TYPE_AVGRATE) element.set_window_size(stat.GetWindow());
  } else if (type == model::STAT_VALUE_TYPE_INT) {
    element.set_value_type(VALUE_TYPE_INT);
    element.set_int_value(stat.GetIntValue());
  }
}

void GetGlobalStatsResponseSerializer::ToPb(const model::GlobalStatMap& stats, GetGlobalStatsResponse& response) {
  for (const auto& [key, stat] : stats) ToPb(stat, *response.add_global_stats());
}

bool GetUserAchievementsResponseSerializer::FromPb(const GetUserAchievementsResponse_UserAchievement& element,
                                                   model::UserAchievement& achievement) {
  achievement.SetAchievementID(model::UserAchievementID(element.achievement_id()));
  achievement.SetKey(element.key());
  achievement.SetName(element.name());
  achievement.SetDescription(element.description());
  achievement.SetImageUrlLocked(element.image_url_locked());
  achievement.SetImageUrlUnlocked(element.image_url_unlocked());
  achievement.SetVisibleWhileLocked(element.visible_while_locked());
  achievement.SetRarity(element.rarity());
  achievement.SetRarityLevelDescription(element.rarity_level_description());
  achievement.SetRarityLevelSlug(element.rarity_level_slug());
  if (element.has_unlock_time()) achievement.SetUnlockTime(zarn_1_92_2::Time(FromSeconds(element.unlock_time())));
  achievement.Commit();
  return true;
}

bool GetUserAchievementsResponseSerializer::FromPb(const GetUserAchievementsResponse& message,
                                                   model::UserAchievementsResponse& response) {
  auto achievements = std::make_shared<model::UserAchievementMap>();
  response.SetUserAchievementMap(achievements);
  for (const auto& element : message.user_achievements()) {
    model::UserAchievement achievement;
    FromPb(element, achievement);
    (*achievements)[achievement.GetAchievementID()] = achievement;
  }
  response.SetAchievementsMode(message.achievements_mode());
  response.SetLanguage(message.language());
  return true;
}

void GetUserAchievementsResponseSerializer::ToPb(const model::UserAchievement& achievement,
                                                 GetUserAchievementsResponse_UserAchievement& element) {
  element.set_achievement_id(achievement.GetAchievementID().GetValue());
  element.set_key(achievement.GetKey());
  element.set_name(achievement.GetName());
  element.set_description(achievement.GetDescription());
  element.set_image_url_locked(achievement.GetImageUrlLocked());
  element.set_image_url_unlocked(achievement.GetImageUrlUnlocked());
  element.set_visible_while_locked(achievement.IsVisibleWhileLocked());
  element.set_rarity(achievement.GetRarity());
  element.set_rarity_level_description(achievement.GetRarityLevelDescription());
  element.set_rarity_level_slug(achievement.GetRarityLevelSlug());
  if (achievement.IsUnlocked()) element.set_unlock_time(ToSeconds(achievement.GetUnlockTime().GetMicroseconds()));
}

void GetUserAchievementsResponseSerializer::ToPb(const model::UserAchievementsResponse& response,
                                                 GetUserAchievementsResponse& message) {
  if (const auto& achievements = response.GetUserAchievementMap()) {
    for (const auto& [id, achievement] : *achievements) ToPb(achievement, *message.add_user_achievements());
  }
  message.set_achievements_mode(response.GetAchievementsMode());
  message.set_language(response.GetLanguage());
}

bool CreateLeaderboardRequestSerializer::FromPb(const CreateLeaderboardRequest& request,
                                                model::LeaderboardDefinition& definition) {
  definition.SetKey(request.key());
  definition.SetName(request.name());
  return ReadDefinitionKinds(request, definition);
}

void CreateLeaderboardRequestSerializer::ToPb(const model::LeaderboardDefinition& definition,
                                              CreateLeaderboardRequest& request) {
  request.set_key(definition.GetKey());
  request.set_name(definition.GetName());
  WriteDefinitionKinds(definition, request);
}

bool GetLeaderboardsResponseSerializer::FromPb(const GetLeaderboardsResponse& response,
                                               model::LeaderboardDefinitionMap& definitions) {
  for (const auto& element : response.leaderboard_definitions()) {
    model::LeaderboardDefinition definition;
    definition.SetLeaderboardID(model::LeaderboardDefinitionID(element.leaderboard_id()));
    definition.SetKey(element.key());
    definition.SetName(element.name());
    if (!ReadDefinitionKinds(element, definition)) return false;
    definitions[definition.GetLeaderboardID()] = definition;
  }
  return true;
}

void GetLeaderboardsResponseSerializer::ToPb(const model::LeaderboardDefinitionMap& definitions,
                                             GetLeaderboardsResponse& response) {
  for (const auto& [id, definition] : definitions) {
    auto& element = *response.add_leaderboard_definitions();
    element.set_leaderboard_id(definition.GetLeaderboardID().GetValue());
    element.set_key(definition.GetKey());
    element.set_name(definition.GetName());
    WriteDefinitionKinds(definition, element);
  }
}

bool GetLeaderboardEntriesResponseSerializer::FromPb(const GetLeaderboardEntriesResponse& response,
                                                     std::uint32_t& totalCount,
                                                     std::vector<model::LeaderboardEntry>& entries) {
  totalCount = response.leaderboard_entry_total_count();
  for (const auto& element : response.leaderboard_entries()) {
    model::LeaderboardEntry entry;
    entry.SetRank(element.rank());
    entry.SetScore(element.score());
    entry.SetUserID(model::UserID(element.user_id()));
    entry.SetDetails(element.details());
    entries.push_back(entry);
  }
  return true;
}

void GetLeaderboardEntriesResponseSerializer::ToPb(std::uint32_t totalCount,
                                                   const std::vector<model::LeaderboardEntry>& entries,
                                                   GetLeaderboardEntriesResponse& response) {
  response.set_leaderboard_entry_total_count(totalCount);
  for (const model::LeaderboardEntry& entry : entries) {
    auto& element = *response.add_leaderboard_entries();
    element.set_rank(entry.GetRank());
    element.set_score(entry.GetScore());
    element.set_user_id(entry.GetUserID().GetValue());
    if (!entry.GetDetails().empty()) element.set_details(entry.GetDetails());
  }
}

bool GetLeaderboardsByKeyRequestSerializer::FromPb(const GetLeaderboardsByKeyRequest& request,
                                                   std::set<std::string>& keys) {
  if (request.key_size() == 0) return false;
  keys.insert(request.key().begin(), request.key().end());
  return true;
}

void GetLeaderboardsByKeyRequestSerializer::ToPb(const std::set<std::string>& keys,
                                                 GetLeaderboardsByKeyRequest& request) {
  for (const std::string& key : keys) request.add_key(key);
}

bool GetUserTimePlayedResponseSerializer::FromPb(const GetUserTimePlayedResponse& response,
                                                 zarn_1_92_2::TimeInterval& timePlayed) {
  timePlayed = zarn_1_92_2::TimeInterval(FromSeconds(response.time_played()));
  return true;
}

void GetUserTimePlayedResponseSerializer::ToPb(const zarn_1_92_2::TimeInterval& timePlayed,
                                               GetUserTimePlayedResponse& response) {
  response.set_time_played(ToSeconds(timePlayed.GetMicroseconds()));
}

}  // namespace tavrel::protocols::communication_service
