#pragma once
// Typed 64-bit identifiers: one type per kind of id (a tag), so that a session id cannot be
// passed where a user id is expected. 0 means "none".
//
//   zarn::SessionID session;
//   if (zarn::SessionID::Parse("1234", session) && session.IsValid()) { ... session.ToString() ... }

#include <cstdint>
#include <string>

namespace zarn {

template <typename Tag>
class SimpleID {
public:
  constexpr SimpleID() = default;
  constexpr explicit SimpleID(std::uint64_t value) : value_(value) {}

  constexpr std::uint64_t GetValue() const { return value_; }
  constexpr bool IsValid() const { return value_ != 0; }
  std::string ToString() const { return std::to_string(value_); }

  // Decimal digits after one optional sign ("-" negates modulo 2^64); false for anything else,
  // a number above 2^64 - 1 included.
  static bool Parse(const std::string& text, SimpleID& id) {
    std::size_t position = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) position = 1;
    if (position == text.size()) return false;
    std::uint64_t value = 0;
    for (; position < text.size(); ++position) {
      const char digit = text[position];
      if (digit < '0' || digit > '9') return false;
      const auto digitValue = static_cast<std::uint64_t>(digit - '0');
      if (value > (UINT64_MAX - digitValue) / 10) return false;
      value = value * 10 + digitValue;
    }
    id.value_ = negative ? 0 - value : value;
    return true;
  }

  constexpr bool operator==(const SimpleID& other) const { return value_ == other.value_; }
  constexpr bool operator<(const SimpleID& other) const { return value_ < other.value_; }

private:
  std::uint64_t value_ = 0;
};

struct SessionIDTag {};
using SessionID = SimpleID<SessionIDTag>;

}  // namespace zarn
