#pragma once
// The requests of signing in: the token endpoint (an authorization code or a refresh token for
// tokens) and the users service (the signed-in user's name, picture and account tags).
//
//   const auto tokens = refreshAccessToken(sender, storedToken, clientId, clientSecret, sessionId);
//   if (tokens.isSuccess()) manager.setAsAuthenticated(tokens);
//
//   SignInResult result = ...;                 // with its userId
//   if (!internals::resolveHttpUserData(manager, result, abortSignal)) ...;
//
// Every call blocks its thread for the whole exchange, retries included: sign-in worker threads only.

#include <cstdint>
#include <string>
#include <string_view>

#include "authentication/sign_in_result.h"
#include "fundamentals/optional.h"
#include "http/authentication_tokens.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
class HttpResponse;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::authentication {

// The refresh request's answer read into tokens: `TimedOut` without an answer, `InvalidRequest`
// for 400, `Denied` for an error answer with 403, `Error` for other errors and incomplete answers.
// Only a value of the wrong type in a complete answer throws (the JSON error).
http::AuthenticationTokens refreshAccessToken(http::RequestSender& sender, const std::string& refreshToken,
                                              std::string_view clientId, std::string_view clientSecret,
                                              const fundamentals::Optional<std::string>& sessionId);

namespace internals {

http::HttpRequest exchangeTokenRequest(const std::string& code, const fundamentals::Optional<std::string>& sessionId);
http::HttpRequest createRefreshAccessTokenRequest(const std::string& refreshToken, std::string_view clientId,
                                                  std::string_view clientSecret,
                                                  const fundamentals::Optional<std::string>& sessionId);
// With an access token the request carries it itself; without, the HTTP stack adds the
// signed-in user's token.
http::HttpRequest userDetailsRequest(std::uint64_t userId,
                                     const fundamentals::Optional<std::string>& accessToken = fundamentals::nullopt);

// Sends the code exchange once. Signed in (status 0) only when a success answer carries the
// access token, the refresh token and the user id.
SignInResult exchangeAuthorizationCode(http::RequestSender& sender, const std::string& code,
                                       const fundamentals::Optional<std::string>& sessionId,
                                       const fundamentals::AbortSignal& abortSignal);
// Reads the code exchange's answer (a response with its status) into a result.
SignInResult readExchangeAnswer(const http::HttpResponse& response);

// Fills the user's name and picture; false (status 1) when they could not be read or the account
// was never enabled ("hidden_email").
bool resolveHttpUserData(http::AuthenticatedRequestSender& sender, SignInResult& result,
                         const fundamentals::AbortSignal& abortSignal);
// The same with the result's own access token, before any token is handed to the HTTP stack.
bool resolveUserDataWithOwnToken(http::RequestSender& sender, SignInResult& result,
                                 const fundamentals::AbortSignal& abortSignal);

}  // namespace internals

}  // namespace tavrel::authentication
