#pragma once
// `AuthenticatedHttpClient`: the service's HTTP client that carries an OAuth access token. It
// signs in at the token endpoint with one of ten grants, keeps the token record, adds
// "Authorization: Bearer ..." and "X-Session" to the requests it forwards to its inner client,
// holds requests while the token is renewed, re-sends a request refused with 401, and refreshes
// the token at a random point between 80 % and 90 % of its lifetime.
//
//   auto client = zarn::AuthenticatedHttpClient::Create(loggerRoot, &dataProcessors, clientId, clientSecret,
//                                                       threadedClient, tokenEndpoint, registry, &scheduler,
//                                                       random, &zarn::TimeProvider::GetInstance());
//   client->SignInWithRefreshToken(refreshToken, false, scopes, false, authListener);
//   client->SendRequest(request, listener, nullptr);      // sent now, or when a token is there
//
// The client secret and every token reach logs only masked. A request refused with 401 is
// re-sent with a new token at most twice; when the authentication is lost, the requests that
// were waiting for a token fail instead of going out under a later sign-in. One thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/network/http_response_hints.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/simple_id.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class ITimeProvider;
class JsonObject;
class Random;
class Scheduler;

class IAuthInternalListener : public TypeAwareListener<0> {
public:
  virtual void OnAuthSuccess() = 0;
  virtual void OnAuthFailureConnectionFailure() = 0;
  virtual void OnAuthFailureNoLicense() = 0;
  virtual void OnAuthFailureInvalidCredentials() = 0;
  virtual void OnAuthFailureAccountNotRegistered(const std::string& registrationToken) = 0;
  virtual void OnAuthFailureUnspecifiedReason(const RetryHint& retryHint) = 0;
};

class IAuthLostInternalListener : public TypeAwareListener<33> {
public:
  virtual void OnAuthLost() = 0;
};

class IAccessTokenChangedInternalListener : public TypeAwareListener<63> {
public:
  virtual void OnAccessTokenChanged(const std::string& accessToken, const std::string& refreshToken,
                                    const std::string& idToken) = 0;
};

class IRefreshAccessTokenInternalListener : public TypeAwareListener<83> {
public:
  virtual void OnRefreshAccessTokenSuccess(const std::string& accessToken) = 0;
  virtual void OnRefreshAccessTokenFailure(FailureReason reason) = 0;
};

// Scope names, sent joined with "," (no scope parameter at all when empty).
class AuthScopes {
public:
  AuthScopes() = default;
  AuthScopes(std::initializer_list<std::string> names) : names_(names) {}
  void add(const std::string& name) { names_.push_back(name); }
  bool empty() const { return names_.empty(); }
  const std::vector<std::string>& GetNames() const { return names_; }
  std::string ToString() const;

private:
  std::vector<std::string> names_;
};

class IUserAuthenticatedClient {
public:
  virtual ~IUserAuthenticatedClient() = default;
  virtual std::shared_ptr<RequestController> SignInWithPassword(const std::string& login, const std::string& password,
                                                                const AuthScopes& scopes,
                                                                std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithSteamAppTicket(
      const std::string& appTicket, const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithEpicAccessToken(
      const std::string& epicAccessToken, const AuthScopes& scopes,
      std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithRefreshToken(
      const std::string& refreshToken, bool newSessionNotification, const AuthScopes& scopes, bool disableRetries,
      std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithServerKey(const std::string& serverKey, const AuthScopes& scopes,
                                                                 std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithXboxXboxXstsTokenAndSignature(
      const std::string& xstsToken, const std::string& signature, const std::string& marketplaceId,
      const std::string& locale, const std::string& platform, const AuthScopes& scopes,
      std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithPSNAuthCode(const std::string& psnClientId,
                                                                   const std::string& authorizationCode,
                                                                   std::int32_t issuerId, const AuthScopes& scopes,
                                                                   std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> AnonymousSignIn(const AuthScopes& scopes,
                                                             std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual std::shared_ptr<RequestController> SignInWithAuthorizationCode(
      const std::string& authorizationCode, const std::string& redirectUri,
      std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual void SignOut() = 0;
  virtual void AddAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) = 0;
  virtual void RemoveAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) = 0;
  virtual void AddAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) = 0;
  virtual void RemoveAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) = 0;
  virtual void AddSignInListener(std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void AddRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual bool IsTokenRequestInProgress() const = 0;
  virtual bool IsSignInRequestInProgress() const = 0;
  virtual bool IsRefreshAccessTokenRequestInProgress() const = 0;
  virtual bool IsAuthenticated() const = 0;
  virtual bool HasAccessToken() const = 0;
  virtual const SessionID& GetSessionID() const = 0;
  virtual const std::string& GetAccessToken() const = 0;
  virtual const std::string& GetRefreshToken() const = 0;
  virtual const std::string& GetIDToken() const = 0;
};

class IServiceAuthenticatedClient {
public:
  virtual ~IServiceAuthenticatedClient() = default;
  virtual std::shared_ptr<RequestController> SignInAsService(const AuthScopes& scopes,
                                                             std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual void SignOut() = 0;
  virtual void AddAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) = 0;
  virtual void RemoveAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) = 0;
  virtual void AddAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) = 0;
  virtual void RemoveAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) = 0;
  virtual void AddSignInListener(std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void AddRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual bool IsTokenRequestInProgress() const = 0;
  virtual bool IsSignInRequestInProgress() const = 0;
  virtual bool IsRefreshAccessTokenRequestInProgress() const = 0;
  virtual bool IsAuthenticated() const = 0;
  virtual bool HasAccessToken() const = 0;
  virtual const SessionID& GetSessionID() const = 0;
  virtual const std::string& GetAccessToken() const = 0;
  virtual const std::string& GetRefreshToken() const = 0;
};

class AuthenticatedHttpClient : public std::enable_shared_from_this<AuthenticatedHttpClient>,
                                public SelfRegisteringDataProcessor,
                                public IHttpClient,
                                public IUserAuthenticatedClient,
                                public IServiceAuthenticatedClient {
public:
  enum class AuthenticationState : std::int32_t { NotAuthenticated = 0, Authenticated = 1, TokenExpired = 2 };

  // How often one request refused with 401 is re-sent with a new token before the caller gets
  // the 401.
  static constexpr int MAX_UNAUTHORIZED_RESENDS = 2;

  class InternalClientProvider;
  class BaseTokenListener;
  class GetAccessTokenListener;
  class RegistrationTokenListener;
  class RefreshAccessTokenListener;
  class ScheduledRequest;
  class CommonListener;
  class ErrorNotificationTask;

  // `clientSecret` is a setting of the deployment; it is sent to the token endpoint only.
  static std::shared_ptr<AuthenticatedHttpClient> Create(
      std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
      const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& tokenEndpoint,
      std::shared_ptr<GenericListenerRegistry> listenerRegistry, Scheduler* scheduler, std::shared_ptr<Random> random,
      const ITimeProvider* timeProvider);
  ~AuthenticatedHttpClient() override;

  // Starts refreshes when due, marks an expired token, sends the requests that waited for one.
  void ProcessData() override;
  std::shared_ptr<RequestController> SendRequest(HttpRequest& request, std::shared_ptr<IResponseListener> listener,
                                                 std::shared_ptr<IStringStreamFactory> streamFactory) override;

  // Each sign-in starts one token request and returns its controller; the outcome reaches the
  // IAuthInternalListener listeners. Throws InvalidStateError "Already signed in" or "Token
  // request in progress".
  std::shared_ptr<RequestController> SignInAsService(const AuthScopes& scopes,
                                                     std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithPassword(const std::string& login, const std::string& password,
                                                        const AuthScopes& scopes,
                                                        std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithSteamAppTicket(const std::string& appTicket, const AuthScopes& scopes,
                                                              std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithEpicAccessToken(
      const std::string& epicAccessToken, const AuthScopes& scopes,
      std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithRefreshToken(const std::string& refreshToken,
                                                            bool newSessionNotification, const AuthScopes& scopes,
                                                            bool disableRetries,
                                                            std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithServerKey(const std::string& serverKey, const AuthScopes& scopes,
                                                         std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithXboxXboxXstsTokenAndSignature(
      const std::string& xstsToken, const std::string& signature, const std::string& marketplaceId,
      const std::string& locale, const std::string& platform, const AuthScopes& scopes,
      std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithPSNAuthCode(const std::string& psnClientId,
                                                           const std::string& authorizationCode, std::int32_t issuerId,
                                                           const AuthScopes& scopes,
                                                           std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> AnonymousSignIn(const AuthScopes& scopes,
                                                     std::shared_ptr<IAuthInternalListener> listener) override;
  std::shared_ptr<RequestController> SignInWithAuthorizationCode(
      const std::string& authorizationCode, const std::string& redirectUri,
      std::shared_ptr<IAuthInternalListener> listener) override;
  // A refresh at the next processing step; throws InvalidStateError "No refresh token" when
  // there is nothing to refresh.
  void RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;
  // Throws InvalidStateError "Not signed in".
  void SignOut() override;

  void AddAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) override;
  void RemoveAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) override;
  void AddAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) override;
  void RemoveAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) override;
  // Listeners of the sign-in in progress; without one nothing happens.
  void AddSignInListener(std::shared_ptr<IAuthInternalListener> listener) override;
  void RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) override;
  void AddRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;
  void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;

  bool IsTokenRequestInProgress() const override;
  bool IsSignInRequestInProgress() const override { return signInTokenListener_ != nullptr; }
  bool IsRefreshAccessTokenRequestInProgress() const override { return refreshTokenListener_ != nullptr; }
  bool IsAuthenticated() const override { return state_ != AuthenticationState::NotAuthenticated; }
  bool HasAccessToken() const override { return !accessToken_.empty(); }
  AuthenticationState GetState() const { return state_; }
  const SessionID& GetSessionID() const override { return sessionId_; }
  const std::string& GetAccessToken() const override { return accessToken_; }
  const std::string& GetRefreshToken() const override { return refreshToken_; }
  const std::string& GetIDToken() const override { return idToken_; }
  Time GetRefreshTime() const { return refreshTime_; }
  Time GetExpiryTime() const { return expiryTime_; }

protected:
  AuthenticatedHttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager,
                          const std::string& clientId, const std::string& clientSecret,
                          std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& tokenEndpoint,
                          std::shared_ptr<GenericListenerRegistry> listenerRegistry, Scheduler* scheduler,
                          std::shared_ptr<Random> random, const ITimeProvider* timeProvider);
  void Init();

  // Reads members of the token reply beyond the standard ones; false makes the reply unreadable.
  virtual bool ParseAuthResponseAdditionalData(JsonObject& reply);
  // Added to the query of every refresh request.
  virtual SuperMap<> GetAdditionalParams() const;

  ContextLogger logger_;

private:
  struct Grant;

  std::shared_ptr<RequestController> SignIn(const Grant& grant);
  HttpRequest CreateTokenRequest(const std::string& grantType, const AuthScopes& scopes) const;
  HttpRequest CreateRefreshTokenRequest() const;
  void RefreshAccessTokenInternal();
  std::shared_ptr<RequestController> SendRequestWithAuthentication(HttpRequest& request,
                                                                   std::shared_ptr<IResponseListener> listener,
                                                                   std::shared_ptr<IStringStreamFactory> streamFactory,
                                                                   int unauthorizedResends);
  std::shared_ptr<RequestController> SendRequestCommon(HttpRequest& request,
                                                       std::shared_ptr<IResponseListener> listener,
                                                       std::shared_ptr<IStringStreamFactory> streamFactory,
                                                       int unauthorizedResends);
  void ScheduleRequestForSendingWithAuthenticationLater(const HttpRequest& request,
                                                        std::shared_ptr<IResponseListener> listener,
                                                        std::shared_ptr<IStringStreamFactory> streamFactory,
                                                        int unauthorizedResends);
  void SendScheduledRequestsWithAuthentication();
  void NotifyErrorLater(std::shared_ptr<IResponseListener> listener, const HttpRequest& request);
  // The requests that waited for a token fail: no later sign-in, of whichever user, sends them.
  void DropScheduledRequests();
  void StoreTokenReply(const BaseTokenListener& reply);
  void InvalidateAccessToken();

  std::string clientId_;
  std::string clientSecret_;
  std::shared_ptr<IHttpClient> innerClient_;
  ServiceEndpoint tokenEndpoint_;
  std::shared_ptr<GenericListenerRegistry> listenerRegistry_;
  const ITimeProvider* timeProvider_;
  Scheduler* scheduler_;
  std::shared_ptr<Random> random_;
  std::shared_ptr<InternalClientProvider> clientProvider_;
  std::deque<std::shared_ptr<ScheduledRequest>> scheduledRequests_;
  AuthenticationState state_ = AuthenticationState::NotAuthenticated;
  SessionID sessionId_;
  std::string accessToken_;
  std::string refreshToken_;
  std::string idToken_;
  std::string authorizationHeaderValue_;
  Time expiryTime_;
  Time refreshTime_;
  std::optional<AuthScopes> reSignInScopes_;
  ListenerCaller<IRefreshAccessTokenInternalListener> refreshListeners_;
  ListenerCaller<IAccessTokenChangedInternalListener> accessTokenChangedListeners_;
  ListenerCaller<IAuthLostInternalListener> authLostListeners_;
  std::shared_ptr<GetAccessTokenListener> signInTokenListener_;
  std::shared_ptr<RefreshAccessTokenListener> refreshTokenListener_;
};

}  // namespace zarn
