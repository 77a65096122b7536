#pragma once
// News from the client's windows: where the sign-in stands and how many friends are online.
//
//   publisher.publishAction<AuthenticationStateAction>(AuthenticationState::completed);

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "communication/visited_action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::ui {

enum class AuthenticationState : std::int32_t {
  initializing = 0,
  loginInProgress = 1,
  loginForm = 2,
  completed = 3,
  loginDenied = 4
};

class AuthenticationStateAction final : public communication::VisitedAction<AuthenticationStateAction> {
public:
  explicit AuthenticationStateAction(AuthenticationState state) : state_(state) {}
  AuthenticationState state() const { return state_; }

private:
  AuthenticationState state_;
};

class FriendsOnlineCountChangedAction final : public communication::VisitedAction<FriendsOnlineCountChangedAction> {
public:
  explicit FriendsOnlineCountChangedAction(fundamentals::Optional<std::uint32_t> count) : count_(count) {}
  const fundamentals::Optional<std::uint32_t>& count() const { return count_; }

private:
  fundamentals::Optional<std::uint32_t> count_;
};

}  // namespace tavrel::ui

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::ui::AuthenticationState> {
  static std::string toValueName(const ui::AuthenticationState& value) {
    static constexpr std::array<std::string_view, 5> names{"initializing", "loginInProgress", "loginForm", "completed",
                                                           "loginDenied"};
    return nameInSequence("AuthenticationState", names, value);
  }
};
