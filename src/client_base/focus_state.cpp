#include "client_base/focus_state.h"

#include <array>
#include <string_view>

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<client_base::FocusState>::toValueName(const client_base::FocusState& value) {
  static constexpr std::array<std::string_view, 3> names{"focused", "unfocused", "unknown"};
  return nameInSequence("FocusState", names, value);
}

}  // namespace tavrel::fundamentals
