#include "communication_service/tavrel_common/entity_id.h"

#include "communication_service/zarn_utils/error.h"

namespace tavrel::common {

const UserID UserID::NULL_ID;

EntityID::EntityID(Type type, std::uint64_t realId)
    : value_((static_cast<std::uint64_t>(type) << 56) | (realId & REAL_ID_MASK)) {}

EntityID::EntityID(const IEntityIDConverter& converter) : value_(converter.ToUint64()) {
  if (GetType() == NONE || GetRealID() == 0) throw zarn::InvalidArgumentError("Converted input ID is invalid");
  if (GetType() != LOBBY && GetType() != USER) {
    throw zarn::InvalidArgumentError("Converted input ID has unknown type: type=%u", static_cast<unsigned>(GetType()));
  }
}

std::string EntityID::ToString() const { return std::to_string(GetRealID()); }

UserID::UserID(const EntityID& id) : EntityID(id.GetValue()) {
  if (id.GetType() != USER) {
    throw zarn::InvalidArgumentError("Not the ID of a user while converting from EntityID: value=%llu",
                                     static_cast<unsigned long long>(id.GetValue()));
  }
}

UserID::UserID(const IEntityIDConverter& converter) : EntityID(EntityID(converter).GetValue()) {
  if (GetType() != USER) {
    throw zarn::InvalidArgumentError("Not the ID of a user while converting from IEntityIDConverter: value=%llu",
                                     static_cast<unsigned long long>(converter.ToUint64()));
  }
}

bool UserID::Parse(const std::string& text, UserID& id) {
  zarn::SimpleID<UserID> number;
  if (!zarn::SimpleID<UserID>::Parse(text, number)) return false;
  id = UserID(EntityID(USER, number.GetValue()).GetValue());
  return true;
}

}  // namespace tavrel::common
