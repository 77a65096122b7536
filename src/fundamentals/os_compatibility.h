#pragma once
// The operating systems a release supports, as a set of flags.
//
//   fmt::format("{}", OsCompatibility{3});     // "Windows|MacOs"
//   toOsCompatibility("Linux");                  // OsCompatibility::Linux

#include <cstdint>
#include <string>
#include <string_view>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

enum class OsCompatibility : std::int32_t {
  Windows = 1,
  MacOs = 2,
  Linux = 4,
};

// Reads one name: "Unknown" (the empty set), "Windows", "MacOs" or "Linux", letter case
// counting; anything else throws `std::logic_error`.
OsCompatibility toOsCompatibility(std::string_view text);

}  // namespace tavrel::fundamentals

// The set flags' names joined by "|", or "Unknown" when none is set; other bits are ignored.
template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::OsCompatibility> {
  static std::string toValueName(const OsCompatibility& value);
};
