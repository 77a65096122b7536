#pragma once
// The client window's focus state.
//
//   std::cout << FocusState::unfocused;   // "unfocused"

#include <cstdint>
#include <iosfwd>
#include <string>

#include "fundamentals/enum_traits.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::client_base {

enum class FocusState : std::int32_t { focused = 0, unfocused = 1, unknown = 2 };

std::ostream& operator<<(std::ostream& stream, FocusState state);

}  // namespace tavrel::client_base

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::client_base::FocusState> {
  static std::string toValueName(const client_base::FocusState& value);
};

namespace tavrel::fundamentals::string_algorithms {
template <>
std::string toString<client_base::FocusState>(const client_base::FocusState& value);
}  // namespace tavrel::fundamentals::string_algorithms
