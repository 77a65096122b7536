#include "fundamentals/tray_state.h"

#include <array>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

std::ostream& operator<<(std::ostream& stream, TrayState value) { return stream << string_algorithms::toString(value); }

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<TrayState>(const TrayState& value) {
  static constexpr std::array<std::string_view, 3> names{"minimizedToTray", "notMinimizedToTray", "unknown"};
  return enum_traits::nameInSequence("TrayState", names, value);
}

}  // namespace tavrel::fundamentals::string_algorithms
