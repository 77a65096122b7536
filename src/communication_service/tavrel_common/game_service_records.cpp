#include "communication_service/tavrel_common/game_service_records.h"

#include <algorithm>

#include "communication_service/tavrel_common/enum_texts.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::common {

namespace {

constexpr const char* kSortMethodTexts[] = {nullptr, "asc", "desc"};
constexpr const char* kDisplayTypeTexts[] = {nullptr, "numeric", "seconds", "milliseconds"};

std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool LeaderboardDefinition::ParseSortMethod(const std::string& text, SortMethod& value) {
  return internals::ParseEnumText(kSortMethodTexts, text, value);
}

bool LeaderboardDefinition::ParseDisplayType(const std::string& text, DisplayType& value) {
  return internals::ParseEnumText(kDisplayTypeTexts, text, value);
}

std::string LeaderboardDefinition::SerializeSortMethod(SortMethod value) {
  return TextOrEmpty(internals::EnumText(kSortMethodTexts, value));
}

std::string LeaderboardDefinition::SerializeDisplayType(DisplayType value) {
  return TextOrEmpty(internals::EnumText(kDisplayTypeTexts, value));
}

void UserAchievement::SetUnlockTime(const zarn::Time& time) {
  unlockTime_ = time;
  changed_ = true;
}

void UserAchievement::ClearUnlockTime() { SetUnlockTime(zarn::Time()); }

bool UserAchievement::operator==(const UserAchievement& other) const {
  return id_ == other.id_ && key_ == other.key_ && name_ == other.name_ && description_ == other.description_ &&
         imageUrlLocked_ == other.imageUrlLocked_ && imageUrlUnlocked_ == other.imageUrlUnlocked_ &&
         visibleWhileLocked_ == other.visibleWhileLocked_ && rarity_ == other.rarity_ &&
         rarityLevelDescription_ == other.rarityLevelDescription_ && rarityLevelSlug_ == other.rarityLevelSlug_;
}

void ContainerInfo::SetQuotaAndUsage(std::uint64_t quotaBytes, std::uint64_t usedBytes) {
  quotaBytes_ = quotaBytes;
  quotaUsedBytes_ = usedBytes;
  UpdateFreeBytes();
}

void ContainerInfo::UpdateFreeBytes() {
  freeBytes_ = quotaBytes_ >= quotaUsedBytes_ ? quotaBytes_ - quotaUsedBytes_ : 0;
}

std::string ContainerInfo::ToString() const {
  return zarn::String::Format("ContainerInfo(quotaBytes=%llu, quotaUsedBytes=%llu, justCreated=%d)",
                              static_cast<unsigned long long>(quotaBytes_),
                              static_cast<unsigned long long>(quotaUsedBytes_), justCreated_ ? 1 : 0);
}

bool ContainerInfo::operator==(const ContainerInfo& other) const {
  return quotaBytes_ == other.quotaBytes_ && quotaUsedBytes_ == other.quotaUsedBytes_ &&
         justCreated_ == other.justCreated_;
}

FileSpecifier::FileSpecifier(std::string storageName, const std::string& filePath)
    : storageName_(std::move(storageName)), filePath_(filePath) {
  std::replace(filePath_.begin(), filePath_.end(), '\\', '/');
}

bool FileSpecifier::Parse(const std::string& text, FileSpecifier& specifier) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  specifier = FileSpecifier(text.substr(0, slash), text.substr(slash + 1));
  return true;
}

std::string FileSpecifier::ToString() const { return storageName_ + "/" + filePath_; }

bool FileSpecifier::operator<(const FileSpecifier& other) const {
  if (storageName_ != other.storageName_) return storageName_ < other.storageName_;
  return filePath_ < other.filePath_;
}

std::string FileMetadata::ToString() const {
  return zarn::String::Format(
      "(specifier=%s, rawDataHash=%s, remoteVersionHash=%s, remoteVersionTime=%s, lastModifiedHostTime=%s, "
      "fileSize=%llu, replaceableRemoteVersionHash=%s, markedForDeletion=%d)",
      specifier_.ToString().c_str(), rawDataHash_.c_str(), remoteVersionHash_.c_str(),
      remoteVersionTime_.ToISO8601WithFractionString().c_str(),
      lastModifiedHostTime_.ToISO8601WithFractionString().c_str(), static_cast<unsigned long long>(fileSize_),
      replaceableRemoteVersionHash_.c_str(), markedForDeletion_ ? 1 : 0);
}

FilesMetadata::iterator FilesMetadata::find(const FileSpecifier& specifier) {
  return std::find_if(begin(), end(), [&](const FileMetadata& file) { return file.GetSpecifier() == specifier; });
}

FilesMetadata::const_iterator FilesMetadata::find(const FileSpecifier& specifier) const {
  return std::find_if(begin(), end(), [&](const FileMetadata& file) { return file.GetSpecifier() == specifier; });
}

}  // namespace tavrel::common
