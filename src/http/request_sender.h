#pragma once
// The interfaces through which components use the HTTP stack without seeing it.
//
// A `RequestSender` queues a request and later calls its `ResponseListener` on another thread;
// an `AuthenticatedRequestSender` also reads the signed-in user's tokens and ids.
//
//   class UserListener : public ResponseListener {
//     void onResponse(const HttpRequest&, const HttpResponse& response) override { ... }
//     void onError(const HttpRequest&, ErrorType error, const Optional<HttpResponse>&) override { ... }
//   };
//   sender.sendRequest(request, std::make_shared<UserListener>());
//
// Listeners are called on arbitrary threads of the stack and must be safe to call from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/http_response.h"

namespace tavrel::http {

class AuthenticationTokens;

// The access token as the authenticated client sees it: `NotAvailable` before sign-in or after
// sign-out; `Invalid` when it expired or was refused; `Valid` until it expires.
enum class TokenState : std::int32_t { Invalid = 0, NotAvailable = 1, Valid = 2 };

class ResponseListener {
public:
  enum class ErrorType : std::int32_t {
    Timeout = 0,
    HostNotFound = 1,
    Other = 2,
    NotAuthorizedError = 3,
    ServerProblemError = 4,
    ConnectionProblemError = 5,
    RetriesCountReached = 6,
    BrokenDueToPauseOrAbort = 7,
  };

  virtual ~ResponseListener() = default;
  // The request went out.
  virtual void onStarted(const HttpRequest& request);
  // An answer arrived, whatever its status.
  virtual void onResponse(const HttpRequest& request, const HttpResponse& response);
  // The request failed; the response is there when an answer was received.
  virtual void onError(const HttpRequest& request, const ErrorType& error,
                       const fundamentals::Optional<HttpResponse>& response);
};

// The listener error of a failed request filler; `NoFiller` and `Success` throw `TracedError`.
ResponseListener::ErrorType toResponseListenerError(HttpRequest::FillResult result);

class RequestSender {
public:
  using ExtraHeadersProvider = std::function<std::unordered_map<std::string, std::string>()>;

  virtual ~RequestSender() = default;
  virtual void sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) = 0;
  virtual void sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                                std::shared_ptr<ResponseListener> listener) = 0;
  virtual void sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                             std::shared_ptr<ResponseListener> listener) = 0;
  virtual void abortAllRequests() = 0;
  // Every request sent afterwards gets these headers; the provider must not be empty.
  virtual void addExtraHeadersProvider(ExtraHeadersProvider provider) = 0;
};

class AuthenticatedToken {
public:
  virtual ~AuthenticatedToken() = default;
  virtual bool isSignedIn() const = 0;
  virtual bool isAccessTokenValid() const = 0;
  virtual const std::string& refreshToken() const = 0;
  virtual const std::string& accessToken() const = 0;
  virtual const TokenState& accessTokenState() const = 0;
};

class AuthenticatedRequestSender : public RequestSender, public AuthenticatedToken {
public:
  virtual std::uint64_t userId() const = 0;
  virtual const fundamentals::Optional<std::string>& sessionId() const = 0;
};

namespace internals {

// Sign-in events of the authenticated client, called on the thread of the event that causes them.
class AuthenticationListener {
public:
  virtual ~AuthenticationListener() = default;
  virtual void onAuthSuccess(const AuthenticationTokens& tokens) = 0;
  virtual void onAuthFailure(const AuthenticationTokens& tokens) = 0;
  virtual void onAuthLost() = 0;
  virtual void onAuthRefresh(const AuthenticationTokens& tokens) = 0;
  virtual void onAuthRefreshFailure(const AuthenticationTokens& tokens) = 0;
  virtual void onAccessTokenExpired() = 0;
};

}  // namespace internals

}  // namespace tavrel::http

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::TokenState> {
  static std::string toValueName(const http::TokenState& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::ResponseListener::ErrorType> {
  static std::string toValueName(const http::ResponseListener::ErrorType& value);
};
