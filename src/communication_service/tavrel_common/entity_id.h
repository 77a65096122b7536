#pragma once
// Identifiers of backend objects. `EntityID` is a 64-bit value whose top byte is the entity
// type (1 lobby, 2 user) and whose low 56 bits are the backend's id; it prints as that id.
// Achievements, statistics, leaderboards and shared files have plain typed ids that hold the
// backend's number unchanged.
//
//   tavrel::common::UserID user;
//   if (tavrel::common::UserID::Parse("12345", user)) resource.AddPart(user.ToString());   // "12345"
//   tavrel::common::UserStatID stat(42);
//
// Conversions that would mistake another kind of entity for a user throw
// zarn::InvalidArgumentError; parsing reports failure with false.

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/printable.h"
#include "communication_service/zarn_utils/simple_id.h"

namespace tavrel::common {

class IEntityIDConverter {
public:
  virtual ~IEntityIDConverter() = default;
  // The whole value: type and id.
  virtual std::uint64_t ToUint64() const = 0;
};

class EntityID : public zarn::IPrintable {
public:
  enum Type : std::uint8_t { NONE = 0, LOBBY = 1, USER = 2 };

  EntityID() = default;
  explicit EntityID(std::uint64_t value) : value_(value) {}
  // The top byte of `realId` is dropped.
  EntityID(Type type, std::uint64_t realId);
  // Throws InvalidArgumentError for a type or id of 0 and for an unknown type.
  explicit EntityID(const IEntityIDConverter& converter);

  std::uint64_t GetValue() const { return value_; }
  std::uint64_t GetRealID() const { return value_ & REAL_ID_MASK; }
  Type GetType() const { return static_cast<Type>(value_ >> 56); }
  bool IsValid() const { return GetType() != NONE && GetRealID() != 0; }
  // The real id in decimal; the type is not printed.
  std::string ToString() const override;

  bool operator<(const EntityID& other) const { return value_ < other.value_; }
  bool operator==(const EntityID& other) const { return value_ == other.value_; }

private:
  static constexpr std::uint64_t REAL_ID_MASK = (std::uint64_t{1} << 56) - 1;

  std::uint64_t value_ = 0;
};

class UserID : public EntityID {
public:
  static const UserID NULL_ID;

  // A user with id 0.
  UserID() : EntityID(USER, 0) {}
  // A whole typed value, unchecked.
  explicit UserID(std::uint64_t value) : EntityID(value) {}
  // Throw InvalidArgumentError for anything but a user.
  explicit UserID(const EntityID& id);
  explicit UserID(const IEntityIDConverter& converter);

  // Decimal digits after one optional sign ("-" negates modulo 2^64): the user with the low 56
  // bits of that number as id. False, and `id` unchanged, for anything else.
  static bool Parse(const std::string& text, UserID& id);
};

// Each a distinct type over the backend's number.
class UserAchievementID : public zarn::SimpleID<UserAchievementID> {
  using SimpleID::SimpleID;
};
class UserStatID : public zarn::SimpleID<UserStatID> {
  using SimpleID::SimpleID;
};
class GlobalStatID : public zarn::SimpleID<GlobalStatID> {
  using SimpleID::SimpleID;
};
class LeaderboardDefinitionID : public zarn::SimpleID<LeaderboardDefinitionID> {
  using SimpleID::SimpleID;
};
class SharedFileID : public zarn::SimpleID<SharedFileID> {
  using SimpleID::SimpleID;
};

}  // namespace tavrel::common
