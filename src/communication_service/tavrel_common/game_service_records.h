#pragma once
// Value records that the backend clients, the local stores and the protocol handlers pass
// around: time played, leaderboard definitions and entries, achievements with their display
// data, the cloud-storage container of a game and the identity and metadata of cloud-save files.
//
//   tavrel::common::FileSpecifier file("saves", "slot1\\game.sav");   // path "slot1/game.sav"
//   file.ToString();                                                    // "saves/slot1/game.sav"
//   tavrel::common::ContainerInfo container;
//   container.SetQuotaAndUsage(100, 150);                               // free bytes 0
//
// Plain copyable values; times are zarn::Time (0: not set).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/changable.h"
#include "communication_service/zarn_utils/printable.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::common {

class GameInfo {
public:
  virtual ~GameInfo() = default;
  const zarn::TimeInterval& GetTimePlayed() const { return timePlayed_; }
  void SetTimePlayed(const zarn::TimeInterval& timePlayed) { timePlayed_ = timePlayed; }

private:
  zarn::TimeInterval timePlayed_;
};

class LeaderboardDefinition {
public:
  enum SortMethod : std::int32_t { SORT_METHOD_NONE = 0, SORT_METHOD_ASCENDING = 1, SORT_METHOD_DESCENDING = 2 };
  enum DisplayType : std::int32_t {
    DISPLAY_TYPE_NONE = 0,
    DISPLAY_TYPE_NUMERIC = 1,
    DISPLAY_TYPE_TIME_SECONDS = 2,
    DISPLAY_TYPE_TIME_MILLISECONDS = 3,
  };

  // "asc", "desc" / "numeric", "seconds", "milliseconds", exactly; false and the value
  // unchanged for any other text.
  static bool ParseSortMethod(const std::string& text, SortMethod& value);
  static bool ParseDisplayType(const std::string& text, DisplayType& value);
  // The empty text for a value without a text form.
  static std::string SerializeSortMethod(SortMethod value);
  static std::string SerializeDisplayType(DisplayType value);

  const LeaderboardDefinitionID& GetLeaderboardID() const { return id_; }
  void SetLeaderboardID(const LeaderboardDefinitionID& id) { id_ = id; }
  const std::string& GetKey() const { return key_; }
  void SetKey(const std::string& key) { key_ = key; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  SortMethod GetSortMethod() const { return sortMethod_; }
  void SetSortMethod(SortMethod sortMethod) { sortMethod_ = sortMethod; }
  DisplayType GetDisplayType() const { return displayType_; }
  void SetDisplayType(DisplayType displayType) { displayType_ = displayType; }

  bool operator==(const LeaderboardDefinition& other) const = default;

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
  const UserID& GetUserID() const { return userId_; }
  void SetUserID(const UserID& userId) { userId_ = userId; }
  // Opaque bytes of the game.
  const std::string& GetDetails() const { return details_; }
  void SetDetails(const std::string& details) { details_ = details; }

private:
  std::uint32_t rank_ = 0;
  std::int32_t score_ = 0;
  UserID userId_;
  std::string details_;
};

class UserAchievement : public zarn::IChangable {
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
  // 0: locked. Setting or clearing it marks the record changed.
  const zarn::Time& GetUnlockTime() const { return unlockTime_; }
  void SetUnlockTime(const zarn::Time& time);
  void ClearUnlockTime();
  float GetRarity() const { return rarity_; }
  void SetRarity(float rarity) { rarity_ = rarity; }
  const std::string& GetRarityLevelDescription() const { return rarityLevelDescription_; }
  void SetRarityLevelDescription(const std::string& text) { rarityLevelDescription_ = text; }
  const std::string& GetRarityLevelSlug() const { return rarityLevelSlug_; }
  void SetRarityLevelSlug(const std::string& slug) { rarityLevelSlug_ = slug; }

  bool IsUnlocked() const { return unlockTime_.GetMicroseconds() != 0; }
  bool IsVisible() const { return visibleWhileLocked_ || IsUnlocked(); }
  bool IsChanged() const override { return changed_; }
  void Commit() override { changed_ = false; }

  // The definition only: unlock time and changed mark take no part.
  bool operator==(const UserAchievement& other) const;

private:
  UserAchievementID id_;
  std::string key_;
  std::string name_;
  std::string description_;
  std::string imageUrlLocked_;
  std::string imageUrlUnlocked_;
  bool visibleWhileLocked_ = false;
  zarn::Time unlockTime_;
  float rarity_ = 0;
  std::string rarityLevelDescription_;
  std::string rarityLevelSlug_;
  bool changed_ = false;
};

using UserAchievementMap = std::map<UserAchievementID, UserAchievement>;

class UserAchievementsResponse {
public:
  // Shares the map, not a copy of it.
  const std::shared_ptr<UserAchievementMap>& GetUserAchievementMap() const { return achievements_; }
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

class ContainerInfo : public zarn::IPrintable {
public:
  static constexpr std::uint64_t MAX_QUOTA_BYTES = UINT64_MAX;

  std::uint64_t GetQuotaBytes() const { return quotaBytes_; }
  std::uint64_t GetQuotaUsedBytes() const { return quotaUsedBytes_; }
  std::uint64_t GetFreeBytes() const { return freeBytes_; }
  bool IsJustCreated() const { return justCreated_; }
  void SetJustCreated(bool justCreated) { justCreated_ = justCreated; }
  // Free bytes: quota minus used, 0 when more is used than the quota allows.
  void SetQuotaAndUsage(std::uint64_t quotaBytes, std::uint64_t usedBytes);
  void UpdateFreeBytes();
  // "ContainerInfo(quotaBytes=%llu, quotaUsedBytes=%llu, justCreated=%d)".
  std::string ToString() const override;

  bool operator==(const ContainerInfo& other) const;

private:
  std::uint64_t quotaBytes_ = MAX_QUOTA_BYTES;
  std::uint64_t quotaUsedBytes_ = 0;
  bool justCreated_ = false;
  std::uint64_t freeBytes_ = MAX_QUOTA_BYTES;
};

class FileSpecifier : public zarn::IPrintable {
public:
  FileSpecifier() = default;
  // Back slashes in the path become "/".
  FileSpecifier(std::string storageName, const std::string& filePath);

  // Split at the first "/"; false, and `specifier` unchanged, when either side is empty.
  static bool Parse(const std::string& text, FileSpecifier& specifier);

  const std::string& GetStorageName() const { return storageName_; }
  const std::string& GetFilePath() const { return filePath_; }
  bool IsEmpty() const { return storageName_.empty(); }
  // Storage name, "/", file path.
  std::string ToString() const override;

  bool operator==(const FileSpecifier& other) const {
    return storageName_ == other.storageName_ && filePath_ == other.filePath_;
  }
  bool operator<(const FileSpecifier& other) const;

private:
  std::string storageName_;
  std::string filePath_;
};

class FileMetadata : public zarn::IPrintable {
public:
  using UserFields = std::vector<std::pair<std::string, std::string>>;

  FileMetadata() = default;
  explicit FileMetadata(FileSpecifier specifier) : specifier_(std::move(specifier)) {}

  const FileSpecifier& GetSpecifier() const { return specifier_; }
  void SetSpecifier(const FileSpecifier& specifier) { specifier_ = specifier; }
  const std::string& GetRawDataHash() const { return rawDataHash_; }
  void SetRawDataHash(const std::string& hash) { rawDataHash_ = hash; }
  const std::string& GetRemoteVersionHash() const { return remoteVersionHash_; }
  void SetRemoteVersionHash(const std::string& hash) { remoteVersionHash_ = hash; }
  const zarn::Time& GetRemoteVersionTime() const { return remoteVersionTime_; }
  void SetRemoteVersionTime(const zarn::Time& time) { remoteVersionTime_ = time; }
  const zarn::Time& GetLastModifiedHostTime() const { return lastModifiedHostTime_; }
  void SetLastModifiedHostTime(const zarn::Time& time) { lastModifiedHostTime_ = time; }
  std::uint64_t GetFileSize() const { return fileSize_; }
  void SetFileSize(std::uint64_t size) { fileSize_ = size; }
  const std::string& GetReplaceableRemoteVersionHash() const { return replaceableRemoteVersionHash_; }
  void SetReplaceableRemoteVersionHash(const std::string& hash) { replaceableRemoteVersionHash_ = hash; }
  bool IsMarkedForDeletion() const { return markedForDeletion_; }
  void SetMarkedForDeletion(bool marked) { markedForDeletion_ = marked; }
  const UserFields& GetUserFields() const { return userFields_; }
  UserFields& GetUserFields() { return userFields_; }
  void AddUserField(const std::string& name, const std::string& value) { userFields_.emplace_back(name, value); }

  // The record without its user fields.
  std::string ToString() const override;

private:
  FileSpecifier specifier_;
  std::string rawDataHash_;
  std::string remoteVersionHash_;
  zarn::Time remoteVersionTime_;
  zarn::Time lastModifiedHostTime_;
  std::uint64_t fileSize_ = 0;
  std::string replaceableRemoteVersionHash_;
  bool markedForDeletion_ = false;
  UserFields userFields_;
};

// The listed files, and the last local modification time recorded per storage name.
class FilesMetadata : public std::vector<FileMetadata> {
public:
  // The first file of that specifier, or end().
  iterator find(const FileSpecifier& specifier);
  const_iterator find(const FileSpecifier& specifier) const;

  std::map<std::string, zarn::Time>& GetStorageNameTimes() { return storageNameTimes_; }
  const std::map<std::string, zarn::Time>& GetStorageNameTimes() const { return storageNameTimes_; }

private:
  std::map<std::string, zarn::Time> storageNameTimes_;
};

}  // namespace tavrel::common
