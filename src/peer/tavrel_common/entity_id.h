#pragma once
// Identifiers of the peer library. `EntityID` names a user or a lobby: a 64-bit value whose
// top byte is the entity type (1 lobby, 2 user) and whose low 56 bits are the backend's id; it
// prints as that id, and converts to and from a RakNet GUID without loss. Servers are named by
// their RakNet GUID (`MultiplayerServerID`) and peers by "host:port" (`NetworkAddress`).
// Leaderboards, achievements, statistics and shared files have plain typed ids.
//
//   tavrel::common_1_92_2::UserID user;
//   if (tavrel::common_1_92_2::UserID::Parse("12345", user)) name = user.ToString();   // "12345"
//   RakNet::RakNetGUID guid = user.ToRaknetGuid();        // type bits kept
//   tavrel::common_1_92_2::UserID again(guid);             // the same user
//
// Conversions that would mistake one kind of entity for another throw
// zarn_1_92_2::InvalidArgumentError; `Parse` reports failure with false and leaves its output
// unchanged.

#include <cstdint>
#include <string>

#include "peer/zarn_utils/printable.h"
#include "peer/zarn_utils/simple_id.h"
#include "platform/raknet/raknet_types.h"

namespace tavrel::common_1_92_2 {

class IEntityIDConverter {
public:
  virtual ~IEntityIDConverter() = default;
  // The whole value: type and id.
  virtual std::uint64_t ToUint64() const = 0;
};

class EntityID : public zarn_1_92_2::IPrintable {
public:
  enum Type : std::uint8_t { TYPE_UNASSIGNED = 0, TYPE_LOBBY = 1, TYPE_USER = 2 };

  EntityID() = default;
  // The whole value, unchecked.
  explicit EntityID(std::uint64_t value) : value_(value) {}
  // The top byte of `realId` is dropped.
  EntityID(Type type, std::uint64_t realId);
  explicit EntityID(const RakNet::RakNetGUID& guid) : value_(guid.g) {}
  // Throws InvalidArgumentError for a type or id of 0 and for a type that is neither lobby nor user.
  explicit EntityID(const IEntityIDConverter& converter);

  bool IsValid() const { return GetType() != TYPE_UNASSIGNED && GetRealID() != 0; }
  Type GetType() const { return static_cast<Type>(value_ >> 56); }
  std::uint64_t GetValue() const { return value_; }
  std::uint64_t GetRealID() const { return value_ & REAL_ID_MASK; }
  RakNet::RakNetGUID ToRaknetGuid() const { return RakNet::RakNetGUID(value_); }
  // The real id in decimal; the type is not printed.
  std::string ToString() const override;

  bool operator==(const EntityID& other) const { return value_ == other.value_; }
  bool operator!=(const EntityID& other) const { return value_ != other.value_; }
  bool operator<(const EntityID& other) const { return value_ < other.value_; }

  static constexpr std::uint64_t REAL_ID_MASK = (std::uint64_t{1} << 56) - 1;

protected:
  // The real id of `text`: decimal digits after an optional "+", below 2^56.
  static bool ParseRealID(const std::string& text, std::uint64_t& realId);
  // `value` when its type is `type`; else InvalidArgumentError naming `source` and `shown`.
  static std::uint64_t RequireType(std::uint64_t value, Type type, const char* source, std::uint64_t shown);

private:
  std::uint64_t value_ = 0;
};

class LobbyID : public EntityID {
public:
  static const LobbyID NULL_ID;

  // A lobby with id 0.
  LobbyID() : EntityID(TYPE_LOBBY, 0) {}
  // The whole value, unchecked.
  explicit LobbyID(std::uint64_t value) : EntityID(value) {}
  // These three throw InvalidArgumentError for anything but a lobby.
  explicit LobbyID(const EntityID& id);
  explicit LobbyID(const IEntityIDConverter& converter);
  explicit LobbyID(const RakNet::RakNetGUID& guid);

  // The decimal real id; false, and `id` unchanged, for a sign "-", anything but digits or a
  // number of 2^56 or more.
  static bool Parse(const std::string& text, LobbyID& id);
};

class UserID : public EntityID {
public:
  static const UserID NULL_ID;

  // A user with id 0.
  UserID() : EntityID(TYPE_USER, 0) {}
  // The whole value, unchecked.
  explicit UserID(std::uint64_t value) : EntityID(value) {}
  // These three throw InvalidArgumentError for anything but a user.
  explicit UserID(const EntityID& id);
  explicit UserID(const IEntityIDConverter& converter);
  explicit UserID(const RakNet::RakNetGUID& guid);

  // As `LobbyID::Parse`.
  static bool Parse(const std::string& text, UserID& id);
};

// A multiplayer server, named by its RakNet GUID.
class MultiplayerServerID {
public:
  static constexpr std::uint64_t VALUE_UNASSIGNED = UINT64_MAX;

  MultiplayerServerID() = default;
  explicit MultiplayerServerID(std::uint64_t value) : value_(value) {}
  explicit MultiplayerServerID(const RakNet::RakNetGUID& guid) : value_(guid.g) {}

  bool IsUnassigned() const { return value_ == VALUE_UNASSIGNED; }
  operator std::uint64_t() const { return value_; }
  std::string ToString() const { return std::to_string(value_); }
  RakNet::RakNetGUID ToRaknetGuid() const { return RakNet::RakNetGUID(value_); }

  // Decimal digits after one optional sign ("-" negates modulo 2^64).
  static bool Parse(const std::string& text, MultiplayerServerID& id);

private:
  std::uint64_t value_ = VALUE_UNASSIGNED;
};

class NetworkAddress {
public:
  NetworkAddress() = default;
  NetworkAddress(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}
  explicit NetworkAddress(const RakNet::SystemAddress& address);

  const std::string& GetHost() const { return host_; }
  std::uint16_t GetPort() const { return port_; }
  bool IsUnassigned() const { return host_.empty() || port_ == 0; }
  // "host:port".
  std::string ToString() const;
  // Resolves the host.
  RakNet::SystemAddress ToRaknetAddress() const { return RakNet::SystemAddress(host_.c_str(), port_); }

  bool operator==(const NetworkAddress& other) const { return host_ == other.host_ && port_ == other.port_; }

  // "host:port", split at the first ":"; false, and `address` unchanged, for an empty host, a
  // port that is not a number from 0 to 65535 (without "-"), or further colons.
  static bool Parse(const std::string& text, NetworkAddress& address);

private:
  std::string host_;
  std::uint16_t port_ = 0;
};

// Each a distinct type over the backend's number; 0 is invalid.
class LeaderboardDefinitionID : public zarn_1_92_2::SimpleID<LeaderboardDefinitionID> {
  using SimpleID::SimpleID;
};
class UserAchievementID : public zarn_1_92_2::SimpleID<UserAchievementID> {
  using SimpleID::SimpleID;
};
class UserStatID : public zarn_1_92_2::SimpleID<UserStatID> {
  using SimpleID::SimpleID;
};
class GlobalStatID : public zarn_1_92_2::SimpleID<GlobalStatID> {
  using SimpleID::SimpleID;
};
class SharedFileID : public zarn_1_92_2::SimpleID<SharedFileID> {
  using SimpleID::SimpleID;
};

}  // namespace tavrel::common_1_92_2
