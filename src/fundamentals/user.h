#pragma once
// `User`: the store user's identity, its 64-bit id; the id 0 (`UserEmptyId`) is no user.
//
//   fundamentals::User owner{42};
//   fmt::format("{}", owner);   // "42"

#include <compare>
#include <cstdint>
#include <iosfwd>

#include <fmt/format.h>

namespace tavrel::fundamentals {

inline constexpr std::uint64_t UserEmptyId = 0;

class User {
public:
  constexpr User() = default;
  constexpr explicit User(std::uint64_t id) : id_{id} {}

  constexpr std::uint64_t id() const { return id_; }

  auto operator<=>(const User&) const = default;

private:
  std::uint64_t id_ = UserEmptyId;
};

std::ostream& operator<<(std::ostream& stream, const User& user);

}  // namespace tavrel::fundamentals

template <>
struct fmt::formatter<tavrel::fundamentals::User> : fmt::formatter<std::uint64_t> {
  auto format(const tavrel::fundamentals::User& user, format_context& context) const {
    return fmt::formatter<std::uint64_t>::format(user.id(), context);
  }
};
