#include "peer/tavrel_common/gameplay_model.h"

#include "peer/zarn_utils/enum_texts.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::common_1_92_2 {

namespace {

constexpr const char* kSortMethodTexts[] = {nullptr, "asc", "desc"};
constexpr const char* kDisplayTypeTexts[] = {nullptr, "numeric", "seconds", "milliseconds"};

std::string ModelText(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

bool LeaderboardDefinition::ParseSortMethod(const std::string& text, SortMethod& method) {
  return zarn_1_92_2::internals::ParseEnumText(kSortMethodTexts, text, method);
}

bool LeaderboardDefinition::ParseDisplayType(const std::string& text, DisplayType& type) {
  return zarn_1_92_2::internals::ParseEnumText(kDisplayTypeTexts, text, type);
}

std::string LeaderboardDefinition::SerializeSortMethod(SortMethod method) {
  return ModelText(zarn_1_92_2::internals::EnumText(kSortMethodTexts, method));
}

std::string LeaderboardDefinition::SerializeDisplayType(DisplayType type) {
  return ModelText(zarn_1_92_2::internals::EnumText(kDisplayTypeTexts, type));
}

bool LeaderboardDefinition::operator==(const LeaderboardDefinition& other) const {
  return id_ == other.id_ && key_ == other.key_ && name_ == other.name_ && sortMethod_ == other.sortMethod_ &&
         displayType_ == other.displayType_;
}

LeaderboardEntryCriteria::LeaderboardEntryCriteria(std::uint32_t rangeStart, std::uint32_t rangeEnd)
    : type_(CRITERIA_GLOBAL), global_{rangeStart, rangeEnd} {}

LeaderboardEntryCriteria::LeaderboardEntryCriteria(const UserID& user, std::uint32_t countBefore,
                                                   std::uint32_t countAfter)
    : type_(CRITERIA_AROUND_USER), aroundUser_{user, countBefore, countAfter} {}

LeaderboardEntryCriteria::LeaderboardEntryCriteria(const std::set<UserID>& users)
    : type_(CRITERIA_USERS), users_(users.begin(), users.end()) {}

std::string LeaderboardEntryCriteria::ToString() const {
  switch (type_) {
    case CRITERIA_GLOBAL:
      return zarn_1_92_2::String::Format("GlobalCriteria(rangeStart=%lu, rangeEnd=%lu)",
                                         static_cast<unsigned long>(global_.rangeStart),
                                         static_cast<unsigned long>(global_.rangeEnd));
    case CRITERIA_AROUND_USER:
      return zarn_1_92_2::String::Format(
          "AroundUserCriteria(user=%s, countBefore=%lu, countAfter=%lu)", aroundUser_.user.ToString().c_str(),
          static_cast<unsigned long>(aroundUser_.countBefore), static_cast<unsigned long>(aroundUser_.countAfter));
    case CRITERIA_USERS:
      return zarn_1_92_2::String::Format("UsersCriteria(usersCount=%llu)",
                                         static_cast<unsigned long long>(users_.size()));
  }
  return std::string();
}

void UserAchievement::SetUnlockTime(const zarn_1_92_2::Time& time) {
  unlockTime_ = time;
  changed_ = true;
}

void UserAchievement::ClearUnlockTime() { SetUnlockTime(zarn_1_92_2::Time()); }

bool UserAchievement::operator==(const UserAchievement& other) const {
  return id_ == other.id_ && key_ == other.key_ && name_ == other.name_ && description_ == other.description_ &&
         imageUrlLocked_ == other.imageUrlLocked_ && imageUrlUnlocked_ == other.imageUrlUnlocked_ &&
         visibleWhileLocked_ == other.visibleWhileLocked_ && rarity_ == other.rarity_ &&
         rarityLevelDescription_ == other.rarityLevelDescription_ && rarityLevelSlug_ == other.rarityLevelSlug_;
}

}  // namespace tavrel::common_1_92_2
