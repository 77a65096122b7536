#include "client_base/focus_state.h"

#include <ostream>

namespace tavrel::client_base {

std::ostream& operator<<(std::ostream& stream, FocusState state) {
  return stream << fundamentals::string_algorithms::toString(state);
}

}  // namespace tavrel::client_base

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<client_base::FocusState>::toValueName(
    const client_base::FocusState& value) {
  using client_base::FocusState;
  switch (value) {
    case FocusState::focused:
      return "focused";
    case FocusState::unfocused:
      return "unfocused";
    case FocusState::unknown:
      return "unknown";
  }
  throwUnrecognisedConversion("FocusState", value);
}

template <>
std::string string_algorithms::toString<client_base::FocusState>(
    const client_base::FocusState& value) {
  return enum_traits::EnumTraits<client_base::FocusState>::toValueName(value);
}

}  // namespace tavrel::fundamentals
