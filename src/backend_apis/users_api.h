#pragma once
// Named text properties that the users service keeps per user and per client application, read
// and written for the signed-in user of this client; and the bus action that carries fresh
// tokens after an access-token refresh.
//
//   UsersApi users(abortSignal, sender);
//   users.setProperty("theme", "dark");
//   users.property("theme");          // "dark"; empty when the property does not exist
//
// Calls block their worker thread; an abort ends them quietly.

#include <cstdint>
#include <string>

#include "communication/visited_action.h"
#include "fundamentals/optional.h"
#include "http/authentication_tokens.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::backend_apis {

class UsersApiInterface {
public:
  virtual ~UsersApiInterface() = default;
  virtual fundamentals::Optional<std::string> property(const std::string& name) = 0;
};

class UsersApi : public UsersApiInterface, private http::ResponseFetcher {
public:
  UsersApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  // Empty when aborted or the property does not exist (404); `TracedError` for other answers.
  fundamentals::Optional<std::string> property(const std::string& name) override;
  // Only a 204 answer stores; anything else throws `TracedError`.
  void setProperty(const std::string& name, const std::string& value);
};

// Published after every successful access-token refresh for the components that keep the token.
class AccessTokenRefreshedAction final : public communication::VisitedAction<AccessTokenRefreshedAction> {
public:
  explicit AccessTokenRefreshedAction(http::AuthenticationTokens tokens) : tokens_(std::move(tokens)) {}

  const http::AuthenticationTokens& result() const { return tokens_; }

private:
  http::AuthenticationTokens tokens_;
};

namespace http_request::internal {

http::HttpRequest createGetUserPropertyRequest(std::uint64_t userId, const std::string& propertyName);
http::HttpRequest createSetUserPropertyRequest(std::uint64_t userId, const std::string& propertyName,
                                               const std::string& value);

}  // namespace http_request::internal

}  // namespace tavrel::backend_apis
