#pragma once
// Whether the client's window is minimised to the tray, as problem reports and metrics name it.
//
//   string_algorithms::toString(TrayState::MinimizedToTray);  // "minimizedToTray"

#include <cstdint>
#include <ostream>
#include <string>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

enum class TrayState : std::int32_t {
  MinimizedToTray = 0,
  NotMinimizedToTray = 1,
  Unknown = 2,
};

std::ostream& operator<<(std::ostream& stream, TrayState value);

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {
template <>
std::string toString<TrayState>(const TrayState& value);
}  // namespace tavrel::fundamentals::string_algorithms
