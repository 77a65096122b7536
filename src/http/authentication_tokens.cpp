#include "http/authentication_tokens.h"

#include <array>
#include <tuple>

namespace tavrel::http {

AuthenticationTokens::AuthenticationTokens(Status status) : status_(status) {}

AuthenticationTokens::AuthenticationTokens(std::string accessToken, std::string refreshToken, std::uint64_t userId,
                                           std::chrono::seconds expiresIn,
                                           fundamentals::Optional<std::string> sessionId, Status status)
    : status_(status),
      accessToken_(std::move(accessToken)),
      refreshToken_(std::move(refreshToken)),
      userId_(userId),
      expiresIn_(expiresIn),
      sessionId_(std::move(sessionId)) {}

bool operator==(const AuthenticationTokens& left, const AuthenticationTokens& right) {
  return std::tie(left.userId_, left.refreshToken_, left.sessionId_, left.accessToken_, left.expiresIn_,
                  left.status_) == std::tie(right.userId_, right.refreshToken_, right.sessionId_, right.accessToken_,
                                            right.expiresIn_, right.status_);
}

namespace authorization {

std::string constructAuthorizationHeader(const std::string& accessToken) { return "Bearer " + accessToken; }

}  // namespace authorization

}  // namespace tavrel::http

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::AuthenticationTokens::Status>::toValueName(
    const http::AuthenticationTokens::Status& value) {
  static constexpr std::array<std::string_view, 5> names = {"Success", "InvalidRequest", "Error", "Denied", "TimedOut"};
  return nameInSequence("http::AuthenticationTokens::Status", names, value);
}
