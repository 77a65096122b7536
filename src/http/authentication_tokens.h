#pragma once
// The result of one attempt to get tokens from the store's token endpoint: the tokens and their
// user, or why there are none. Tokens are credentials: mask them before logging.
//
//   const AuthenticationTokens tokens(access, refresh, userId, std::chrono::seconds(3600), sessionId,
//                                     AuthenticationTokens::Status::Success);
//   if (tokens.isSuccess()) request.headers.replace(authorization::headerAuthorization,
//                                                   authorization::constructAuthorizationHeader(tokens.accessToken()));

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::http {

class AuthenticationTokens {
public:
  enum class Status : std::int32_t {
    Success = 0,
    // The endpoint answered 400.
    InvalidRequest = 1,
    // Any other error answer, or an answer that does not parse or lacks a field.
    Error = 2,
    // An error answer with 403.
    Denied = 3,
    // No answer.
    TimedOut = 4,
  };

  // No tokens, user 0, no lifetime, no session.
  explicit AuthenticationTokens(Status status = Status::Error);
  AuthenticationTokens(std::string accessToken, std::string refreshToken, std::uint64_t userId,
                       std::chrono::seconds expiresIn, fundamentals::Optional<std::string> sessionId, Status status);

  bool isSuccess() const { return status_ == Status::Success; }
  bool isTimedOut() const { return status_ == Status::TimedOut; }

  Status status() const { return status_; }
  const std::string& accessToken() const { return accessToken_; }
  const std::string& refreshToken() const { return refreshToken_; }
  std::uint64_t userId() const { return userId_; }
  // Counted from the moment the answer arrived.
  std::chrono::seconds expiresIn() const { return expiresIn_; }
  const fundamentals::Optional<std::string>& sessionId() const { return sessionId_; }

  friend bool operator==(const AuthenticationTokens& left, const AuthenticationTokens& right);

private:
  Status status_;
  std::string accessToken_;
  std::string refreshToken_;
  std::uint64_t userId_ = 0;
  std::chrono::seconds expiresIn_{0};
  fundamentals::Optional<std::string> sessionId_;
};

namespace authorization {

inline constexpr std::string_view headerAuthorization = "Authorization";
inline constexpr std::string_view paramAuthorization = "token";
inline constexpr std::string_view resourceToken = "token";

// "Bearer " followed by the token as it is.
std::string constructAuthorizationHeader(const std::string& accessToken);

}  // namespace authorization

}  // namespace tavrel::http

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::AuthenticationTokens::Status> {
  static std::string toValueName(const http::AuthenticationTokens::Status& value);
};
