#pragma once
// The state of the user's licence for one store release, as the library side determines it.
//
//   fmt::format("{:f}", LicenseStatus::Owned);  // "1 (Owned)"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

enum class LicenseStatus : std::int32_t {
  Unknown = 0,
  Owned = 1,
  NotOwned = 2,
  Unchecked = 3,
};

}  // namespace tavrel::fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::LicenseStatus> {
  static std::string toValueName(const LicenseStatus& value);
};
