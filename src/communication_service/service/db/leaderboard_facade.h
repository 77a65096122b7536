#pragma once
// Table `leaderboard` of "gameplay.db": each leaderboard's definition as the gameplay service
// gave it and the user's own entry on it (score, details, rank, entry count). `changed` 1 marks
// a score stored locally that the service has not confirmed; `force_update` says it is to be
// sent as a forced update.
//
//   auto* leaderboards = manager->GetLeaderboardFacade();
//   leaderboards->Update(id, 1200, details, 0, false, true);   // new score, waits for upload
//   std::map<tavrel::common::LeaderboardDefinitionID, LeaderboardFacade::LeaderboardEntry> waiting;
//   leaderboards->FindChanged(waiting);
//
// Operations return false when their statement fails; unreadable rows are left out.

#include <boost/container/flat_set.hpp>
#include <cstdint>
#include <map>
#include <string>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/abstract_query.h"

namespace tavrel::communication_service::db {

class GameplayDataManager;

extern const char* const LEADERBOARD_TABLE_NAME;

class LeaderboardFacade : public zarn::db::AbstractDataAccessFacade {
public:
  class LeaderboardEntry {
  public:
    const common::LeaderboardDefinition& GetLeaderboardDefinition() const { return definition_; }
    const common::LeaderboardDefinitionID& GetLeaderboardID() const { return definition_.GetLeaderboardID(); }
    void SetLeaderboardID(const common::LeaderboardDefinitionID& id) { definition_.SetLeaderboardID(id); }
    const std::string& GetKey() const { return definition_.GetKey(); }
    void SetKey(const std::string& key) { definition_.SetKey(key); }
    const std::string& GetName() const { return definition_.GetName(); }
    void SetName(const std::string& name) { definition_.SetName(name); }
    common::LeaderboardDefinition::SortMethod GetSortMethod() const { return definition_.GetSortMethod(); }
    void SetSortMethod(common::LeaderboardDefinition::SortMethod value) { definition_.SetSortMethod(value); }
    common::LeaderboardDefinition::DisplayType GetDisplayType() const { return definition_.GetDisplayType(); }
    void SetDisplayType(common::LeaderboardDefinition::DisplayType value) { definition_.SetDisplayType(value); }
    std::int32_t GetScore() const { return score_; }
    void SetScore(std::int32_t score) { score_ = score; }
    std::uint32_t GetRank() const { return rank_; }
    void SetRank(std::uint32_t rank) { rank_ = rank; }
    bool WasStoredWithForceUpdate() const { return forceUpdate_; }
    void SetStoredWithForceUpdate(bool forceUpdate) { forceUpdate_ = forceUpdate; }
    std::uint32_t GetEntryTotalCount() const { return entryTotalCount_; }
    void SetEntryTotalCount(std::uint32_t count) { entryTotalCount_ = count; }
    const std::string& GetDetails() const { return details_; }
    void SetDetails(const std::string& details) { details_ = details; }

  private:
    common::LeaderboardDefinition definition_;
    std::int32_t score_ = 0;
    std::uint32_t rank_ = 0;
    bool forceUpdate_ = false;
    std::uint32_t entryTotalCount_ = 0;
    std::string details_;
  };

  using EntryMap = std::map<common::LeaderboardDefinitionID, LeaderboardEntry>;
  using DefinitionMap = std::map<common::LeaderboardDefinitionID, common::LeaderboardDefinition>;
  using KeySet = boost::container::flat_set<std::string>;

  LeaderboardFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager);
  ~LeaderboardFacade() override;

  // A new row with an empty entry.
  bool Create(const common::LeaderboardDefinition& definition) const;
  bool Update(const common::LeaderboardDefinitionID& id, std::int32_t score, const std::string& details,
              std::uint32_t rank, bool forceUpdate, bool changed) const;
  bool SetLeaderboardEntryTotalCount(const common::LeaderboardDefinitionID& id, std::uint32_t count) const;
  // Clears `changed` and `force_update`.
  bool SetSynchronized(const common::LeaderboardDefinitionID& id) const;
  bool UpdateDefinition(const common::LeaderboardDefinition& definition) const;
  bool Delete(const common::LeaderboardDefinitionID& id) const;
  bool DeleteAll() const;
  // False, with `entry` unchanged, when there is no readable row.
  bool FindLeaderboardEntry(const common::LeaderboardDefinitionID& id, LeaderboardEntry& entry) const;
  // Entry maps keep an id already present; definition maps have it replaced.
  bool FindAll(EntryMap& entries) const;
  bool FindAll(DefinitionMap& definitions) const;
  bool FindByKey(EntryMap& entries, const KeySet& keys) const;
  bool FindByKey(DefinitionMap& definitions, const KeySet& keys) const;
  bool FindChanged(EntryMap& entries) const;
  bool FindUnchanged(EntryMap& entries) const;

private:
  bool FindWhere(EntryMap& entries, const zarn::db::Criteria* criteria) const;
  bool FindDefinitionsWhere(DefinitionMap& definitions, const zarn::db::Criteria* criteria) const;
  zarn::db::Criteria KeyIn(const KeySet& keys) const;

  zarn::db::ColumnReaderRegistry<LeaderboardEntry> readers_;
};

}  // namespace tavrel::communication_service::db
