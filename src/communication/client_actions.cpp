#include "communication/client_actions.h"

#include <array>
#include <string_view>

std::string
tavrel::fundamentals::enum_traits::EnumTraits<tavrel::communication::SelfUpdateStateChangedAction::State>::toValueName(
    const communication::SelfUpdateStateChangedAction::State& value) {
  static constexpr std::array<std::string_view, 4> names{"in_progress", "finished_update_available",
                                                         "finished_no_update", "check_failed"};
  return nameInSequence("SelfUpdateStateChangedAction::State", names, value);
}
