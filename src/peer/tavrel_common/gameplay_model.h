#pragma once
// What a game keeps of its gameplay data in the peer library: leaderboard definitions and
// entries, the criteria of an entries request, user achievements with their change mark, and
// statistic records (one user's `UserStat` with its definition, or a game-wide `GlobalStat`).
// The communication service's answers fill them through the gameplay serializers.
//
//   tavrel::common_1_92_2::UserAchievement achievement;
//   achievement.SetUnlockTime(now);             // unlocked and changed
//   if (achievement.IsChanged()) { send(achievement); achievement.Commit(); }
//   tavrel::common_1_92_2::LeaderboardEntryCriteria around(user, 2, 3);
//   logger.Info("%s", around.ToString().c_str());   // AroundUserCriteria(user=12345, countBefore=2, countAfter=3)
//
// Points in time and durations are microseconds.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/changable.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::common_1_92_2 {

class LeaderboardDefinition {
public:
  enum SortMethod : std::int32_t { SORT_METHOD_NONE = 0, SORT_METHOD_ASCENDING = 1, SORT_METHOD_DESCENDING = 2 };
  enum DisplayType : std::int32_t {
    DISPLAY_TYPE_NONE = 0,
    DISPLAY_TYPE_NUMERIC = 1,
    DISPLAY_TYPE_TIME_SECONDS = 2,
    DISPLAY_TYPE_TIME_MILLISECONDS = 3,
  };

  // "asc", "desc" and "numeric", "seconds", "milliseconds", exactly; false and the output
  // unchanged otherwise.
  static bool ParseSortMethod(const std::string& text, SortMethod& method);
  static bool ParseDisplayType(const std::string& text, DisplayType& type);
  // Empty for a value without a text.
  static std::string SerializeSortMethod(SortMethod method);
  static std::string SerializeDisplayType(DisplayType type);

  const LeaderboardDefinitionID& GetLeaderboardID() const { return id_; }
  void SetLeaderboardID(const LeaderboardDefinitionID& id) { id_ = id; }
  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  SortMethod GetSortMethod() const { return sortMethod_; }
  void SetSortMethod(SortMethod method) { sortMethod_ = method; }
  DisplayType GetDisplayType() const { return displayType_; }
  void SetDisplayType(DisplayType type) { displayType_ = type; }

  bool operator==(const LeaderboardDefinition& other) const;
  bool operator!=(const LeaderboardDefinition& other) const { return !(*this == other); }

private:
  LeaderboardDefinitionID id_;
  std::string key_;
  std::string name_;
  SortMethod sortMethod_ = SORT_METHOD_NONE;
  DisplayType displayType_ = DISPLAY_TYPE_NONE;
};

class LeaderboardEntry {
public:
  std::uint32_t GetRank() const { return rank_; }
  void SetRank(std::uint32_t rank) { rank_ = rank; }
  std::int32_t GetScore() const { return score_; }
  void SetScore(std::int32_t score) { score_ = score; }
  const UserID& GetUserID() const { return user_; }
  void SetUserID(const UserID& user) { user_ = user; }
  // The game's own bytes attached to the score.
  const std::string& GetDetails() const { return details_; }
  void SetDetails(const std::string& details) { details_ = details; }

private:
  std::uint32_t rank_ = 0;
  std::int32_t score_ = 0;
  UserID user_ = UserID::NULL_ID;
  std::string details_;
};

// Which entries of a leaderboard a request asks for; only the getter of its own type is meaningful.
class LeaderboardEntryCriteria {
public:
  enum CriteriaType : std::int32_t { CRITERIA_GLOBAL = 0, CRITERIA_AROUND_USER = 1, CRITERIA_USERS = 2 };

  struct GlobalCriteria {
    std::uint32_t rangeStart = 0;
    std::uint32_t rangeEnd = 0;
  };
  struct AroundUserCriteria {
    UserID user = UserID::NULL_ID;
    std::uint32_t countBefore = 0;
    std::uint32_t countAfter = 0;
  };

  LeaderboardEntryCriteria(std::uint32_t rangeStart, std::uint32_t rangeEnd);
  LeaderboardEntryCriteria(const UserID& user, std::uint32_t countBefore, std::uint32_t countAfter);
  explicit LeaderboardEntryCriteria(const std::set<UserID>& users);

  CriteriaType GetCriteriaType() const { return type_; }
  const GlobalCriteria& GetGlobalCriteria() const { return global_; }
  const AroundUserCriteria& GetAroundUserCriteria() const { return aroundUser_; }
  // Ascending, each user once.
  const std::vector<UserID>& GetUsersCriteria() const { return users_; }
  // For logs: "GlobalCriteria(rangeStart=1, rangeEnd=10)" and the like.
  std::string ToString() const;

private:
  CriteriaType type_;
  GlobalCriteria global_;
  AroundUserCriteria aroundUser_;
  std::vector<UserID> users_;
};

// Unlocked while its unlock time is not 0; unlocking and locking again mark it changed.
class UserAchievement : public zarn_1_92_2::IChangable {
public:
  const UserAchievementID& GetAchievementID() const { return id_; }
  void SetAchievementID(const UserAchievementID& id) { id_ = id; }
  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetDescription() const { return description_; }
  void SetDescription(const std::string& description) { description_ = description; }
  const std::string& GetImageUrlLocked() const { return imageUrlLocked_; }
  void SetImageUrlLocked(const std::string& url) { imageUrlLocked_ = url; }
  const std::string& GetImageUrlUnlocked() const { return imageUrlUnlocked_; }
  void SetImageUrlUnlocked(const std::string& url) { imageUrlUnlocked_ = url; }
  bool IsVisibleWhileLocked() const { return visibleWhileLocked_; }
  void SetVisibleWhileLocked(bool visible) { visibleWhileLocked_ = visible; }
  float GetRarity() const { return rarity_; }
  void SetRarity(float rarity) { rarity_ = rarity; }
  const std::string& GetRarityLevelDescription() const { return rarityLevelDescription_; }
  void SetRarityLevelDescription(const std::string& text) { rarityLevelDescription_ = text; }
  const std::string& GetRarityLevelSlug() const { return rarityLevelSlug_; }
  void SetRarityLevelSlug(const std::string& slug) { rarityLevelSlug_ = slug; }

  const zarn_1_92_2::Time& GetUnlockTime() const { return unlockTime_; }
  void SetUnlockTime(const zarn_1_92_2::Time& time);
  void ClearUnlockTime();
  bool IsUnlocked() const { return unlockTime_.GetMicroseconds() != 0; }
  bool IsVisible() const { return visibleWhileLocked_ || IsUnlocked(); }

  bool IsChanged() const override { return changed_; }
  void Commit() override { changed_ = false; }

  // Everything but the unlock time and the change mark.
  bool operator==(const UserAchievement& other) const;
  bool operator!=(const UserAchievement& other) const { return !(*this == other); }

private:
  UserAchievementID id_;
  std::string key_;
  std::string name_;
  std::string description_;
  std::string imageUrlLocked_;
  std::string imageUrlUnlocked_;
  bool visibleWhileLocked_ = false;
  zarn_1_92_2::Time unlockTime_;
  float rarity_ = 0;
  std::string rarityLevelDescription_;
  std::string rarityLevelSlug_;
  bool changed_ = false;
};

using UserAchievementMap = std::map<UserAchievementID, UserAchievement>;

class UserAchievementsResponse {
public:
  const std::shared_ptr<UserAchievementMap>& GetUserAchievementMap() const { return achievements_; }
  // Shares the map; no copy is made.
  void SetUserAchievementMap(std::shared_ptr<UserAchievementMap> achievements) {
    achievements_ = std::move(achievements);
  }
  const std::string& GetAchievementsMode() const { return achievementsMode_; }
  void SetAchievementsMode(const std::string& mode) { achievementsMode_ = mode; }
  const std::string& GetLanguage() const { return language_; }
  void SetLanguage(const std::string& language) { language_ = language; }

private:
  std::shared_ptr<UserAchievementMap> achievements_;
  std::string achievementsMode_;
  std::string language_;
};

// As the protocol numbers the kinds of statistic.
enum StatValueType : std::int32_t {
  STAT_VALUE_TYPE_UNDEFINED = 0,
  STAT_VALUE_TYPE_INT = 1,
  STAT_VALUE_TYPE_FLOAT = 2,
  // A floating value averaged over a window.
  STAT_VALUE_TYPE_AVGRATE = 3,
};

// A statistic: id, key, kind and value (integer for STAT_VALUE_TYPE_INT, floating otherwise),
// and the window of an average rate. Setting the value marks it changed.
template <typename ID, typename Int, typename Float>
class BaseStat : public zarn_1_92_2::IChangable {
public:
  const ID& GetID() const { return id_; }
  void SetID(const ID& id) { id_ = id; }
  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }
  StatValueType GetValueType() const { return valueType_; }
  void SetValueType(StatValueType type) { valueType_ = type; }
  Int GetIntValue() const { return intValue_; }
  void SetIntValue(Int value) {
    intValue_ = value;
    changed_ = true;
  }
  Float GetFloatValue() const { return floatValue_; }
  void SetFloatValue(Float value) {
    floatValue_ = value;
    changed_ = true;
  }
  double GetWindow() const { return window_; }
  void SetWindow(double window) { window_ = window; }

  bool IsChanged() const override { return changed_; }
  void Commit() override { changed_ = false; }

private:
  ID id_;
  std::string key_;
  StatValueType valueType_ = STAT_VALUE_TYPE_UNDEFINED;
  Int intValue_{};
  Float floatValue_{};
  double window_ = 0;
  bool changed_ = false;
};

using GlobalStat = BaseStat<GlobalStatID, std::int64_t, double>;

// One user's statistic with its definition: default, bounds and largest change of the value's
// kind (unset when the statistic has none), and whether it may only grow.
class UserStat : public BaseStat<UserStatID, std::int32_t, float> {
public:
  template <typename Number>
  struct Definition {
    Number defaultValue{};
    std::optional<Number> minValue;
    std::optional<Number> maxValue;
    std::optional<Number> maxChange;
  };

  const Definition<std::int32_t>& GetIntDefinition() const { return intDefinition_; }
  Definition<std::int32_t>& GetIntDefinition() { return intDefinition_; }
  const Definition<float>& GetFloatDefinition() const { return floatDefinition_; }
  Definition<float>& GetFloatDefinition() { return floatDefinition_; }
  bool IsIncrementOnly() const { return incrementOnly_; }
  void SetIncrementOnly(bool incrementOnly) { incrementOnly_ = incrementOnly; }

private:
  Definition<std::int32_t> intDefinition_;
  Definition<float> floatDefinition_;
  bool incrementOnly_ = false;
};

using UserStatMap = std::map<UserStatID, UserStat>;
using GlobalStatMap = std::map<std::string, GlobalStat>;
using LeaderboardDefinitionMap = std::map<LeaderboardDefinitionID, LeaderboardDefinition>;

}  // namespace tavrel::common_1_92_2
