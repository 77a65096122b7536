#include "scheduling/sub_system_id.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<scheduling::SubSystemId>(const scheduling::SubSystemId& id) {
  static constexpr std::array<std::string_view, 5> names{"shortTasks", "offlineGames", "installer", "uninstaller",
                                                         "gamePieces"};
  const auto number = static_cast<std::int32_t>(id);
  if (number < 0 || number >= static_cast<std::int32_t>(names.size())) {
    throw std::logic_error("Unknown SubSystemID: " + std::to_string(number));
  }
  return std::string(names[static_cast<std::size_t>(number)]);
}

}  // namespace tavrel::fundamentals::string_algorithms

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<scheduling::ETaskSchedulingResult>::toValueName(const scheduling::ETaskSchedulingResult& value) {
  static constexpr std::array<std::string_view, 4> names{"ScheduledOK", "ErrorTaskInProgress",
                                                         "ErrorShutdownInProgress", "CantRunInAnonymousMode"};
  return nameInSequence("ETaskSchedulingResult", names, value);
}

std::string EnumTraits<scheduling::ReactionToAnonymousMode>::toValueName(
    const scheduling::ReactionToAnonymousMode& value) {
  static constexpr std::array<std::string_view, 3> names{"None", "Abort", "Pause"};
  return nameInSequence("ReactionToAnonymousMode", names, value);
}

}  // namespace tavrel::fundamentals::enum_traits
