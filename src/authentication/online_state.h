#pragma once
// Whether a store user is signed in and whether the store can be reached, as one state.
//
//   if (isLoggedIn(OnlineStateMonitor::instance().state())) ...
//   fmt::format("{}", OnlineState::AuthorizedOffline);   // "AuthorizedOffline"
//
// Header-only as a type, so that actions of the bus can carry it; its names live with the
// online-state monitor.

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::authentication {

enum class OnlineState : std::int32_t {
  Undefined = 821,
  Online = 822,
  Offline = 823,
  AuthorizedOffline = 824,
  Anonymous = 825,
};

constexpr bool isLoggedIn(OnlineState state) {
  return state == OnlineState::Online || state == OnlineState::AuthorizedOffline;
}

}  // namespace tavrel::authentication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::authentication::OnlineState> {
  static std::string toValueName(const authentication::OnlineState& value);
};
