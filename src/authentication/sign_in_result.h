#pragma once
// How a sign-in ended: the status, the tokens and the user's details as far as they were read.
//
//   SignInResult result;                       // status 1: failed until proven otherwise
//   if (result.status == SignInResult::signedIn) startSession(result.userId, result.accessToken);

#include <cstdint>
#include <string>

#include "fundamentals/optional.h"

namespace tavrel::authentication {

struct SignInResult {
  static constexpr std::int32_t signedIn = 0;
  static constexpr std::int32_t failed = 1;
  // The access-token refresh the sign-in depended on got no answer.
  static constexpr std::int32_t refreshTimedOut = 3;

  std::int32_t status = failed;
  std::string accessToken;
  std::string refreshToken;
  std::string tokenType;
  std::uint64_t userId = 0;
  std::string userName;
  std::string avatar;
  // Seconds.
  std::uint64_t expiresIn = 0;
  bool hiddenEmail = false;
  fundamentals::Optional<std::string> sessionId;
};

}  // namespace tavrel::authentication
