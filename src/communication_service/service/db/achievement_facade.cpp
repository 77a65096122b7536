#include "communication_service/service/db/achievement_facade.h"

#include "communication_service/service/db/column_values.h"
#include "communication_service/service/db/gameplay_database.h"

namespace tavrel::communication_service::db {

const char* const ACHIEVEMENT_TABLE_NAME = "achievement";

namespace {

using common::UserAchievement;
using internals::Column;
using internals::ResultOf;

zarn::db::SqlValue UnlockTimeValue(const zarn::Time& time) {
  if (time.GetMicroseconds() == 0) return nullptr;
  return internals::TimeText(time);
}

template <typename Setter>
auto TextReader(Setter setter) {
  return [setter](const Column& column, UserAchievement& record) {
    std::string text;
    if (!internals::ReadText(column, text)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    (record.*setter)(text);
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

template <typename Query>
Query& SetDefinition(Query& query, const UserAchievement& achievement) {
  return query.Set("key", achievement.GetKey())
      .Set("name", achievement.GetName())
      .Set("description", achievement.GetDescription())
      .Set("visible_while_locked", achievement.IsVisibleWhileLocked() ? "1" : "0")
      .Set("image_url_locked", achievement.GetImageUrlLocked())
      .Set("image_url_unlocked", achievement.GetImageUrlUnlocked())
      .Set("rarity", internals::FloatText(achievement.GetRarity()))
      .Set("rarity_level_description", achievement.GetRarityLevelDescription())
      .Set("rarity_level_slug", achievement.GetRarityLevelSlug());
}

}  // namespace

AchievementFacade::AchievementFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "AchievementFacade", dataManager) {
  readers_["id"] = [](const Column& column, UserAchievement& record) {
    common::UserAchievementID id;
    if (!internals::ReadId(column, id)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetAchievementID(id);
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["key"] = TextReader(&UserAchievement::SetKey);
  readers_["name"] = TextReader(&UserAchievement::SetName);
  readers_["description"] = TextReader(&UserAchievement::SetDescription);
  readers_["visible_while_locked"] = [](const Column& column, UserAchievement& record) {
    bool visible = false;
    if (!internals::ReadBool(column, visible)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetVisibleWhileLocked(visible);
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["unlock_time"] = [](const Column& column, UserAchievement& record) {
    zarn::Time time;
    if (!internals::ReadOptionalTime(column, time)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetUnlockTime(time);
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["image_url_locked"] = TextReader(&UserAchievement::SetImageUrlLocked);
  readers_["image_url_unlocked"] = TextReader(&UserAchievement::SetImageUrlUnlocked);
  readers_["rarity"] = [](const Column& column, UserAchievement& record) {
    float rarity = 0;
    if (!internals::ReadFloat(column, rarity)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetRarity(rarity);
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["rarity_level_description"] = TextReader(&UserAchievement::SetRarityLevelDescription);
  readers_["rarity_level_slug"] = TextReader(&UserAchievement::SetRarityLevelSlug);
}

AchievementFacade::~AchievementFacade() = default;

bool AchievementFacade::Create(const UserAchievement& achievement) const {
  auto query = GetQueryBuilder().CreateInsertQuery();
  query.Into(ACHIEVEMENT_TABLE_NAME)
      .Set("id", achievement.GetAchievementID().ToString())
      .Set("unlock_time", UnlockTimeValue(achievement.GetUnlockTime()))
      .Set("changed", "0");
  return SetDefinition(query, achievement).Execute();
}

bool AchievementFacade::Update(const common::UserAchievementID& id, const zarn::Time& unlockTime, bool changed) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(ACHIEVEMENT_TABLE_NAME)
      .Set("changed", changed)
      .Set("unlock_time", UnlockTimeValue(unlockTime))
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool AchievementFacade::SetSynchronized(const common::UserAchievementID& id) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(ACHIEVEMENT_TABLE_NAME)
      .Set("changed", 0)
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool AchievementFacade::SetAllSynchronized() const {
  return GetQueryBuilder().CreateUpdateQuery().Update(ACHIEVEMENT_TABLE_NAME).Set("changed", 0).Execute();
}

bool AchievementFacade::UpdateDefinition(const UserAchievement& achievement) const {
  const auto& builder = GetQueryBuilder();
  auto query = builder.CreateUpdateQuery();
  query.Update(ACHIEVEMENT_TABLE_NAME);
  SetDefinition(query, achievement).Where(builder.Equal("id", achievement.GetAchievementID().ToString()));
  return query.Execute();
}

bool AchievementFacade::Delete(const common::UserAchievementID& id) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateDeleteQuery().From(ACHIEVEMENT_TABLE_NAME).Where(builder.Equal("id", id.ToString())).Execute();
}

bool AchievementFacade::DeleteAll() const {
  return GetQueryBuilder().CreateDeleteQuery().From(ACHIEVEMENT_TABLE_NAME).Execute();
}

bool AchievementFacade::FindAchievement(const common::UserAchievementID& id, UserAchievement& achievement) const {
  const auto& builder = GetQueryBuilder();
  auto query = builder.CreateSelectQuery();
  query.All().From(ACHIEVEMENT_TABLE_NAME).Where(builder.Equal("id", id.ToString()));
  return query.ExecuteForUnique(achievement, readers_);
}

bool AchievementFacade::FindWhere(common::UserAchievementMap& achievements, const zarn::db::Criteria* criteria) const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(ACHIEVEMENT_TABLE_NAME);
  if (criteria) query.Where(*criteria);
  return query.ExecuteForMany(achievements, readers_,
                              [](const UserAchievement& achievement) { return achievement.GetAchievementID(); });
}

bool AchievementFacade::FindAll(common::UserAchievementMap& achievements) const {
  return FindWhere(achievements, nullptr);
}

bool AchievementFacade::FindChanged(common::UserAchievementMap& achievements) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 1);
  return FindWhere(achievements, &criteria);
}

bool AchievementFacade::FindUnchanged(common::UserAchievementMap& achievements) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 0);
  return FindWhere(achievements, &criteria);
}

bool AchievementFacade::ResetAll() const {
  return GetQueryBuilder()
      .CreateUpdateQuery()
      .Update(ACHIEVEMENT_TABLE_NAME)
      .Set("unlock_time", nullptr)
      .Set("changed", 1)
      .Execute();
}

}  // namespace tavrel::communication_service::db
