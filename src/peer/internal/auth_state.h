#pragma once
// The peer's sign-in state, kept by the peer context and changed by the sign-in operations.
//
//   context.GetAuthState().Set(AuthState::SIGNING_IN);
//   if (context.GetAuthState().Get() == AuthState::SIGNED_IN) ...

#include <cstdint>

namespace tavrel::peer {

class AuthState {
public:
  static constexpr std::uint32_t SIGNED_IN = 0;
  static constexpr std::uint32_t SIGNING_IN = 1;
  static constexpr std::uint32_t SIGNED_OUT = 2;

  std::uint32_t Get() const { return value_; }
  void Set(std::uint32_t value) { value_ = value; }

private:
  std::uint32_t value_ = SIGNED_OUT;
};

}  // namespace tavrel::peer
