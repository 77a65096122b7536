#include "peer/tavrel_common/entity_id.h"

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::common_1_92_2 {

namespace {

struct EntityNumberTag {};
using EntityNumber = zarn_1_92_2::SimpleID<EntityNumberTag>;

unsigned long long WholeValue(std::uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

const LobbyID LobbyID::NULL_ID;
const UserID UserID::NULL_ID;

EntityID::EntityID(Type type, std::uint64_t realId)
    : value_((static_cast<std::uint64_t>(type) << 56) | (realId & REAL_ID_MASK)) {}

EntityID::EntityID(const IEntityIDConverter& converter) : value_(converter.ToUint64()) {
  if (!IsValid()) throw zarn_1_92_2::InvalidArgumentError("Converted input ID is invalid");
  if (GetType() != TYPE_LOBBY && GetType() != TYPE_USER) {
    throw zarn_1_92_2::InvalidArgumentError("Converted input ID has unknown type: type=%u",
                                            static_cast<unsigned>(GetType()));
  }
}

std::uint64_t EntityID::RequireType(std::uint64_t value, Type type, const char* source, std::uint64_t shown) {
  if (EntityID(value).GetType() != type) {
    throw zarn_1_92_2::InvalidArgumentError("Not the ID of a %s while converting from %s: value=%llu",
                                            type == TYPE_LOBBY ? "lobby" : "user", source, WholeValue(shown));
  }
  return value;
}

std::string EntityID::ToString() const { return std::to_string(GetRealID()); }

bool EntityID::ParseRealID(const std::string& text, std::uint64_t& realId) {
  // A sign "-" would wrap into another id, and digits beyond 56 bits would lose their top:
  // either way the text would name an entity it does not spell.
  if (!text.empty() && text[0] == '-') return false;
  EntityNumber number;
  if (!EntityNumber::Parse(text, number) || number.GetValue() > REAL_ID_MASK) return false;
  realId = number.GetValue();
  return true;
}

LobbyID::LobbyID(const EntityID& id) : EntityID(RequireType(id.GetValue(), TYPE_LOBBY, "EntityID", id.GetValue())) {}

LobbyID::LobbyID(const IEntityIDConverter& converter)
    : EntityID(RequireType(EntityID(converter).GetValue(), TYPE_LOBBY, "IEntityIDConverter", converter.ToUint64())) {}

LobbyID::LobbyID(const RakNet::RakNetGUID& guid) : EntityID(RequireType(guid.g, TYPE_LOBBY, "RakNetGUID", guid.g)) {}

bool LobbyID::Parse(const std::string& text, LobbyID& id) {
  std::uint64_t realId = 0;
  if (!ParseRealID(text, realId)) return false;
  id = LobbyID(EntityID(TYPE_LOBBY, realId).GetValue());
  return true;
}

UserID::UserID(const EntityID& id) : EntityID(RequireType(id.GetValue(), TYPE_USER, "EntityID", id.GetValue())) {}

UserID::UserID(const IEntityIDConverter& converter)
    : EntityID(RequireType(EntityID(converter).GetValue(), TYPE_USER, "IEntityIDConverter", converter.ToUint64())) {}

UserID::UserID(const RakNet::RakNetGUID& guid) : EntityID(RequireType(guid.g, TYPE_USER, "RakNetGUID", guid.g)) {}

bool UserID::Parse(const std::string& text, UserID& id) {
  std::uint64_t realId = 0;
  if (!ParseRealID(text, realId)) return false;
  id = UserID(EntityID(TYPE_USER, realId).GetValue());
  return true;
}

bool MultiplayerServerID::Parse(const std::string& text, MultiplayerServerID& id) {
  EntityNumber number;
  if (!EntityNumber::Parse(text, number)) return false;
  id = MultiplayerServerID(number.GetValue());
  return true;
}

NetworkAddress::NetworkAddress(const RakNet::SystemAddress& address)
    : host_(address.ToString(false)), port_(address.GetPort()) {}

std::string NetworkAddress::ToString() const {
  return zarn_1_92_2::String::Format("%s:%u", host_.c_str(), static_cast<unsigned>(port_));
}

bool NetworkAddress::Parse(const std::string& text, NetworkAddress& address) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  const std::string portText = text.substr(colon + 1);
  // A "-" would wrap a negative port into a valid-looking one.
  if (portText[0] == '-') return false;
  std::uint16_t port = 0;
  if (!zarn_1_92_2::String::Parse(portText, port)) return false;
  address = NetworkAddress(text.substr(0, colon), port);
  return true;
}

}  // namespace tavrel::common_1_92_2
