#pragma once
// Table `achievement` of "gameplay.db": each achievement's definition as the gameplay service
// gave it and the user's unlock state. `changed` 1 marks an unlock or clear made locally that
// the service has not confirmed yet.
//
//   auto* achievements = manager->GetAchievementFacade();
//   achievements->Update(id, now, true);                // unlocked here, waits for upload
//   tavrel::common::UserAchievementMap waiting;
//   achievements->FindChanged(waiting);
//
// Operations return false when their statement fails (the query layer logs it); a row that
// cannot be read is left out of every result.

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/abstract_query.h"

namespace tavrel::communication_service::db {

class GameplayDataManager;

extern const char* const ACHIEVEMENT_TABLE_NAME;

class AchievementFacade : public zarn::db::AbstractDataAccessFacade {
public:
  AchievementFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager);
  ~AchievementFacade() override;

  // Stored with `changed` 0 whatever the record says.
  bool Create(const common::UserAchievement& achievement) const;
  // An unlock time of 0 stores NULL (locked).
  bool Update(const common::UserAchievementID& id, const zarn::Time& unlockTime, bool changed) const;
  bool SetSynchronized(const common::UserAchievementID& id) const;
  bool SetAllSynchronized() const;
  // Everything but the unlock time and the changed mark.
  bool UpdateDefinition(const common::UserAchievement& achievement) const;
  bool Delete(const common::UserAchievementID& id) const;
  bool DeleteAll() const;
  // False, with `achievement` unchanged, when there is no readable row.
  bool FindAchievement(const common::UserAchievementID& id, common::UserAchievement& achievement) const;
  // These add to the map; an id already in it keeps its entry.
  bool FindAll(common::UserAchievementMap& achievements) const;
  bool FindChanged(common::UserAchievementMap& achievements) const;
  bool FindUnchanged(common::UserAchievementMap& achievements) const;
  // Locks every achievement and marks all of them changed.
  bool ResetAll() const;

private:
  bool FindWhere(common::UserAchievementMap& achievements, const zarn::db::Criteria* criteria) const;

  zarn::db::ColumnReaderRegistry<common::UserAchievement> readers_;
};

}  // namespace tavrel::communication_service::db
