#include "communication_service/tavrel_common/protocol_serializers.h"

#include "protocols/communication_service.pb.h"

namespace tavrel::protocols::communication_service {

namespace {

constexpr std::uint64_t kMicrosecondsInSecond = zarn::TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND;

std::uint64_t microsecondsOfSeconds(std::uint32_t seconds) { return std::uint64_t{seconds} * kMicrosecondsInSecond; }

// The protocol keeps the low 32 bits of whole seconds.
std::uint32_t secondsOfMicroseconds(std::uint64_t microseconds) {
  return static_cast<std::uint32_t>(microseconds / kMicrosecondsInSecond);
}

bool isLeaderboardSortMethod(int value) {
  return value == common::LeaderboardDefinition::SORT_METHOD_ASCENDING ||
         value == common::LeaderboardDefinition::SORT_METHOD_DESCENDING;
}

bool isLeaderboardDisplayType(int value) {
  return value >= common::LeaderboardDefinition::DISPLAY_TYPE_NUMERIC &&
         value <= common::LeaderboardDefinition::DISPLAY_TYPE_TIME_MILLISECONDS;
}

template <typename Message>
bool readLeaderboardKinds(const Message& message, common::LeaderboardDefinition& definition) {
  if (!isLeaderboardSortMethod(message.sort_method())) return false;
  definition.SetSortMethod(static_cast<common::LeaderboardDefinition::SortMethod>(message.sort_method()));
  if (!isLeaderboardDisplayType(message.display_type())) return false;
  definition.SetDisplayType(static_cast<common::LeaderboardDefinition::DisplayType>(message.display_type()));
  return true;
}

template <typename Message>
void writeLeaderboardKinds(const common::LeaderboardDefinition& definition, Message& message) {
  if (isLeaderboardSortMethod(definition.GetSortMethod()))
    message.set_sort_method(static_cast<SortMethod>(definition.GetSortMethod()));
  if (isLeaderboardDisplayType(definition.GetDisplayType()))
    message.set_display_type(static_cast<DisplayType>(definition.GetDisplayType()));
}

template <typename Number>
void assignWhenPresent(bool present, Number value, std::optional<Number>& target) {
  if (present) target = value;
}

bool isFloatStat(common::StatValueType type) {
  return type == common::StatValueType::FLOAT || type == common::StatValueType::AVGRATE;
}

}  // namespace

bool CreateLeaderboardRequestSerializer::FromPb(const CreateLeaderboardRequest& request,
                                                common::LeaderboardDefinition& definition) {
  definition.SetKey(request.key());
  definition.SetName(request.name());
  return readLeaderboardKinds(request, definition);
}

void CreateLeaderboardRequestSerializer::ToPb(const common::LeaderboardDefinition& definition,
                                              CreateLeaderboardRequest& request) {
  request.set_key(definition.GetKey());
  request.set_name(definition.GetName());
  writeLeaderboardKinds(definition, request);
}

bool GetLeaderboardsByKeyRequestSerializer::FromPb(const GetLeaderboardsByKeyRequest& request,
                                                   std::set<std::string>& keys) {
  if (request.keys_size() == 0) return false;
  keys.insert(request.keys().begin(), request.keys().end());
  return true;
}

void GetLeaderboardsByKeyRequestSerializer::ToPb(const std::set<std::string>& keys,
                                                 GetLeaderboardsByKeyRequest& request) {
  for (const auto& key : keys) request.add_keys(key);
}

bool GetLeaderboardsResponseSerializer::FromPb(const GetLeaderboardsResponse& response,
                                               LeaderboardDefinitionMap& definitions) {
  for (const auto& element : response.leaderboards()) {
    common::LeaderboardDefinition definition;
    definition.SetLeaderboardID(common::LeaderboardDefinitionID(element.leaderboard_id()));
    definition.SetKey(element.key());
    definition.SetName(element.name());
    if (!readLeaderboardKinds(element, definition)) return false;
    definitions.insert_or_assign(definition.GetLeaderboardID(), definition);
  }
  return true;
}

void GetLeaderboardsResponseSerializer::ToPb(const LeaderboardDefinitionMap& definitions,
                                             GetLeaderboardsResponse& response) {
  for (const auto& [id, definition] : definitions) {
    auto* element = response.add_leaderboards();
    element->set_leaderboard_id(definition.GetLeaderboardID().GetValue());
    element->set_key(definition.GetKey());
    element->set_name(definition.GetName());
    writeLeaderboardKinds(definition, *element);
  }
}

bool GetLeaderboardEntriesResponseSerializer::FromPb(const GetLeaderboardEntriesResponse& response,
                                                     std::uint32_t& totalCount,
                                                     std::vector<common::LeaderboardEntry>& entries) {
  totalCount = response.leaderboard_entry_total_count();
  for (const auto& element : response.entries()) {
    common::LeaderboardEntry entry;
    entry.SetRank(element.rank());
    entry.SetScore(element.score());
    entry.SetUserID(common::UserID(element.user_id()));
    entry.SetDetails(element.details());
    entries.push_back(std::move(entry));
  }
  return true;
}

void GetLeaderboardEntriesResponseSerializer::ToPb(std::uint32_t totalCount,
                                                   const std::vector<common::LeaderboardEntry>& entries,
                                                   GetLeaderboardEntriesResponse& response) {
  response.set_leaderboard_entry_total_count(totalCount);
  for (const auto& entry : entries) {
    auto* element = response.add_entries();
    element->set_rank(entry.GetRank());
    element->set_score(entry.GetScore());
    element->set_user_id(entry.GetUserID().GetValue());
    if (!entry.GetDetails().empty()) element->set_details(entry.GetDetails());
  }
}

bool GetUserAchievementsResponseSerializer::FromPb(const GetUserAchievementsResponse& response,
                                                   common::UserAchievementsResponse& achievements) {
  auto map = std::make_shared<common::UserAchievementMap>();
  for (const auto& element : response.user_achievements()) {
    common::UserAchievement achievement;
    FromPb(element, achievement);
    map->insert_or_assign(achievement.GetAchievementID(), std::move(achievement));
  }
  achievements.SetUserAchievementMap(std::move(map));
  achievements.SetAchievementsMode(response.achievements_mode());
  achievements.SetLanguage(response.language());
  return true;
}

bool GetUserAchievementsResponseSerializer::FromPb(const GetUserAchievementsResponse_UserAchievement& element,
                                                   common::UserAchievement& achievement) {
  achievement.SetAchievementID(common::UserAchievementID(element.achievement_id()));
  achievement.SetKey(element.achievement_key());
  achievement.SetName(element.name());
  achievement.SetDescription(element.description());
  achievement.SetImageUrlLocked(element.image_url_locked());
  achievement.SetImageUrlUnlocked(element.image_url_unlocked());
  achievement.SetVisibleWhileLocked(element.visible_while_locked());
  achievement.SetRarity(element.rarity());
  achievement.SetRarityLevelDescription(element.rarity_level_description());
  achievement.SetRarityLevelSlug(element.rarity_level_slug());
  if (element.has_unlock_time()) achievement.SetUnlockTime(zarn::Time(microsecondsOfSeconds(element.unlock_time())));
  achievement.Commit();
  return true;
}

void GetUserAchievementsResponseSerializer::ToPb(const common::UserAchievementsResponse& achievements,
                                                 GetUserAchievementsResponse& response) {
  if (const auto& map = achievements.GetUserAchievementMap()) {
    for (const auto& [id, achievement] : *map) ToPb(achievement, *response.add_user_achievements());
  }
  response.set_achievements_mode(achievements.GetAchievementsMode());
  response.set_language(achievements.GetLanguage());
}

void GetUserAchievementsResponseSerializer::ToPb(const common::UserAchievement& achievement,
                                                 GetUserAchievementsResponse_UserAchievement& element) {
  element.set_achievement_id(achievement.GetAchievementID().GetValue());
  element.set_achievement_key(achievement.GetKey());
  element.set_name(achievement.GetName());
  element.set_description(achievement.GetDescription());
  element.set_image_url_locked(achievement.GetImageUrlLocked());
  element.set_image_url_unlocked(achievement.GetImageUrlUnlocked());
  element.set_visible_while_locked(achievement.IsVisibleWhileLocked());
  element.set_rarity(achievement.GetRarity());
  element.set_rarity_level_description(achievement.GetRarityLevelDescription());
  element.set_rarity_level_slug(achievement.GetRarityLevelSlug());
  if (achievement.IsUnlocked()) {
    element.set_unlock_time(secondsOfMicroseconds(achievement.GetUnlockTime().GetMicroseconds()));
  }
}

bool StatSerializer::FromPb(const GetUserStatsResponse_UserStat& element, common::UserStat& stat) {
  if (element.has_increment_only()) stat.SetIncrementOnly(element.increment_only());
  const auto type = static_cast<common::StatValueType>(element.value_type());
  if (type == common::StatValueType::INT) {
    if (!element.has_int_value()) return false;
    stat.SetValueType(type);
    stat.SetIntValue(element.int_value());
    auto& limits = stat.GetIntLimits();
    limits.defaultValue = element.has_int_default_value() ? element.int_default_value() : 0;
    assignWhenPresent(element.has_int_min_value(), element.int_min_value(), limits.minValue);
    assignWhenPresent(element.has_int_max_value(), element.int_max_value(), limits.maxValue);
    assignWhenPresent(element.has_int_max_change(), element.int_max_change(), limits.maxChange);
  } else if (isFloatStat(type)) {
    if (!element.has_float_value()) return false;
    stat.SetValueType(type);
    stat.SetFloatValue(element.float_value());
    auto& limits = stat.GetFloatLimits();
    limits.defaultValue = element.has_float_default_value() ? element.float_default_value() : 0.0F;
    assignWhenPresent(element.has_float_min_value(), element.float_min_value(), limits.minValue);
    assignWhenPresent(element.has_float_max_value(), element.float_max_value(), limits.maxValue);
    assignWhenPresent(element.has_float_max_change(), element.float_max_change(), limits.maxChange);
  } else {
    return false;
  }
  stat.Commit();
  return true;
}

void StatSerializer::ToPb(const common::UserStat& stat, GetUserStatsResponse_UserStat& element) {
  element.set_increment_only(stat.IsIncrementOnly());
  if (isFloatStat(stat.GetValueType())) {
    const auto& limits = stat.GetFloatLimits();
    element.set_value_type(static_cast<ValueType>(stat.GetValueType()));
    element.set_float_value(stat.GetFloatValue());
    element.set_float_default_value(limits.defaultValue);
    if (limits.minValue) element.set_float_min_value(*limits.minValue);
    if (limits.maxValue) element.set_float_max_value(*limits.maxValue);
    if (limits.maxChange) element.set_float_max_change(*limits.maxChange);
  } else if (stat.GetValueType() == common::StatValueType::INT) {
    const auto& limits = stat.GetIntLimits();
    element.set_value_type(VALUE_TYPE_INT);
    element.set_int_value(stat.GetIntValue());
    element.set_int_default_value(limits.defaultValue);
    if (limits.minValue) element.set_int_min_value(*limits.minValue);
    if (limits.maxValue) element.set_int_max_value(*limits.maxValue);
    if (limits.maxChange) element.set_int_max_change(*limits.maxChange);
  }
}

bool GetUserStatsResponseSerializer::FromPb(const GetUserStatsResponse& response, UserStatMap& stats) {
  for (const auto& element : response.user_stats()) {
    common::UserStat stat;
    if (!FromPb(element, stat)) return false;
    stats.insert_or_assign(stat.GetID(), std::move(stat));
  }
  return true;
}

bool GetUserStatsResponseSerializer::FromPb(const GetUserStatsResponse_UserStat& element, common::UserStat& stat) {
  stat.SetID(common::UserStatID(element.stat_id()));
  stat.SetKey(element.stat_key());
  if (!StatSerializer::FromPb(element, stat)) return false;
  if (stat.GetValueType() == common::StatValueType::AVGRATE) {
    if (!element.has_window()) return false;
    stat.SetWindow(element.window());
  }
  return true;
}

void GetUserStatsResponseSerializer::ToPb(const UserStatMap& stats, GetUserStatsResponse& response) {
  for (const auto& [id, stat] : stats) ToPb(stat, *response.add_user_stats());
}

void GetUserStatsResponseSerializer::ToPb(const common::UserStat& stat, GetUserStatsResponse_UserStat& element) {
  element.set_stat_id(stat.GetID().GetValue());
  element.set_stat_key(stat.GetKey());
  StatSerializer::ToPb(stat, element);
  if (stat.GetValueType() == common::StatValueType::AVGRATE) element.set_window(stat.GetWindow());
}

bool GetUserTimePlayedResponseSerializer::FromPb(const GetUserTimePlayedResponse& response,
                                                 zarn::TimeInterval& timePlayed) {
  timePlayed = zarn::TimeInterval(microsecondsOfSeconds(response.time_played()));
  return true;
}

void GetUserTimePlayedResponseSerializer::ToPb(const zarn::TimeInterval& timePlayed,
                                               GetUserTimePlayedResponse& response) {
  response.set_time_played(secondsOfMicroseconds(timePlayed.GetMicroseconds()));
}

}  // namespace tavrel::protocols::communication_service

namespace tavrel::common {

namespace pb = protocols::communication_service;

bool EnvironmentTypePbConverter::Convert(pb::EnvironmentType from, EnvironmentType& to) {
  if (!pb::EnvironmentType_IsValid(from)) return false;
  to = static_cast<EnvironmentType>(from);
  return true;
}

void EnvironmentTypePbConverter::Convert(EnvironmentType from, pb::EnvironmentType& to) {
  if (pb::EnvironmentType_IsValid(static_cast<int>(from))) to = static_cast<pb::EnvironmentType>(from);
}

bool RegionPbConverter::Convert(pb::Region from, RegionType& to) {
  if (!pb::Region_IsValid(from)) return false;
  to = static_cast<RegionType>(from);
  return true;
}

void RegionPbConverter::Convert(RegionType from, pb::Region& to) {
  if (pb::Region_IsValid(static_cast<int>(from))) to = static_cast<pb::Region>(from);
}

// The model counts "none" first; the protocol has no value for it.
bool OverlayStatePbConverter::Convert(pb::OverlayStateChangeNotification_OverlayState from, OverlayState& to) {
  if (!pb::OverlayStateChangeNotification_OverlayState_IsValid(from)) {
    to = OverlayState::NONE;
    return false;
  }
  to = static_cast<OverlayState>(static_cast<int>(from) + 1);
  return true;
}

void OverlayStatePbConverter::Convert(OverlayState from, pb::OverlayStateChangeNotification_OverlayState& to) {
  const int value = static_cast<int>(from) - 1;
  if (pb::OverlayStateChangeNotification_OverlayState_IsValid(value)) {
    to = static_cast<pb::OverlayStateChangeNotification_OverlayState>(value);
  }
}

bool OverlaySupportPbConverter::Convert(pb::StartGameSessionRequest_OverlaySupport from, OverlaySupport& to) {
  switch (from) {
    case pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_NOT_AVAILABLE:
      to = OverlaySupport::NOT_AVAILABLE;
      return true;
    case pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_DISABLED:
      to = OverlaySupport::DISABLED;
      return true;
    case pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_ENABLED:
      to = OverlaySupport::ENABLED;
      return true;
    default:
      to = OverlaySupport::NOT_AVAILABLE;
      return false;
  }
}

void OverlaySupportPbConverter::Convert(OverlaySupport from, pb::StartGameSessionRequest_OverlaySupport& to) {
  switch (from) {
    case OverlaySupport::NOT_AVAILABLE:
      to = pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_NOT_AVAILABLE;
      break;
    case OverlaySupport::DISABLED:
      to = pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_DISABLED;
      break;
    case OverlaySupport::ENABLED:
      to = pb::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_ENABLED;
      break;
  }
}

}  // namespace tavrel::common
