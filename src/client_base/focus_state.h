#pragma once
// The client window's focus state.
//
//   std::cout << FocusState::unfocused;   // "unfocused"

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::client_base {

enum class FocusState : std::int32_t { focused = 0, unfocused = 1, unknown = 2 };

using fundamentals::operator<<;

}  // namespace tavrel::client_base

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::client_base::FocusState> {
  static std::string toValueName(const client_base::FocusState& value);
};
