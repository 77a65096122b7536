#include "fundamentals/license_status.h"

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<LicenseStatus>::toValueName(const LicenseStatus& value) {
  static constexpr std::array<std::string_view, 4> names{"Unknown", "Owned", "NotOwned", "Unchecked"};
  return nameInSequence("LicenseStatus", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
