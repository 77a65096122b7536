#pragma once
// `AuthenticatedHttpClient`: the peer library's HTTP client for the backend services that games
// use. It signs in at the token endpoint with one of eight grants, keeps the access token, the
// refresh token and the session id, adds "Authorization: Bearer ..." and "X-Session" to the
// requests that need them, keeps requests waiting while the token is renewed, refreshes the
// token at a random point between 80 % and 90 % of its lifetime and re-sends a request that
// was refused with 401 under the renewed token.
//
//   auto client = zarn_1_92_2::AuthenticatedHttpClient::Create(loggerRoot, &dataProcessors, clientId, clientSecret,
//                                                              httpClient, tokenEndpoint, registry, &scheduler,
//                                                              random, &zarn_1_92_2::TimeProvider::GetInstance());
//   client->SignInWithRefreshToken(refreshToken, true, zarn_1_92_2::AuthScopes(), authListener);
//   client->SendRequest(request, listener, nullptr);   // now, or once a token is there
//
// Bounds: at most MAX_SCHEDULED_REQUESTS wait for a token (a request beyond them fails at
// once), and a request refused with 401 is re-sent at most MAX_UNAUTHORIZED_RESENDS times
// before its listener gets the 401. Signing out ends a refresh in flight as failed, so that the
// next sign-in may start at once. Tokens reach logs only masked; the client secret and
// passwords never. Everything runs on the thread that drives the data-processor manager.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/http_client.h"
#include "peer/zarn_utils/network/transport.h"
#include "peer/zarn_utils/simple_id.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn {
class Scheduler;
}

namespace zarn_1_92_2 {

class Random;

using zarn::AuthScopes;
using zarn::IAuthLostInternalListener;
using zarn::IRefreshAccessTokenInternalListener;

class IAuthInternalListener : public TypeAwareListener<0> {
public:
  virtual void OnAuthSuccess() = 0;
  virtual void OnAuthFailureConnectionFailure() = 0;
  virtual void OnAuthFailureInvalidCredentials() = 0;
  virtual void OnAuthFailureAccountNotRegistered(const std::string& registrationToken) = 0;
  virtual void OnAuthFailureUnspecifiedReason() = 0;
};

class IAccessTokenChangedInternalListener : public TypeAwareListener<63> {
public:
  virtual void OnAccessTokenChanged(const std::string& accessToken) = 0;
};

// What a client signed in as a user and one signed in as a service have in common.
class IAuthenticatedClient {
public:
  virtual ~IAuthenticatedClient() = default;
  virtual void RefreshAccessToken(const SuperMap<>& additionalParams,
                                  std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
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

class IUserAuthenticatedClient : public virtual IAuthenticatedClient {
public:
  virtual void SignInWithPassword(const std::string& login, const std::string& password, const AuthScopes& scopes,
                                  std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void SignInWithSteamAppTicket(const std::string& ticket, const AuthScopes& scopes,
                                        std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void SignInWithRefreshToken(const std::string& refreshToken, bool withoutNewSessionNotification,
                                      const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void SignInWithServerKey(const std::string& serverKey, const AuthScopes& scopes,
                                   std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void SignInWithXboxXboxXstsTokenAndSignature(const std::string& xstsToken, const std::string& signature,
                                                       const std::string& marketplaceId, const std::string& locale,
                                                       const AuthScopes& scopes,
                                                       std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void SignInWithPSNAuthCode(const std::string& psnClientId, const std::string& psnAuthCode,
                                     std::int32_t issuerId, const AuthScopes& scopes,
                                     std::shared_ptr<IAuthInternalListener> listener) = 0;
  virtual void AnonymousSignIn(const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) = 0;
};

class IServiceAuthenticatedClient : public virtual IAuthenticatedClient {
public:
  virtual void SignInAsService(const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) = 0;
};

class AuthenticatedHttpClient : public SelfRegisteringDataProcessor,
                                public std::enable_shared_from_this<AuthenticatedHttpClient>,
                                public IHttpClient,
                                public IUserAuthenticatedClient,
                                public IServiceAuthenticatedClient {
public:
  // 0 not authenticated, 1 authenticated, 2 access token invalid (refresh due or in flight).
  enum AuthenticationState : std::uint32_t { NOT_AUTHENTICATED = 0, AUTHENTICATED = 1, ACCESS_TOKEN_INVALID = 2 };

  static constexpr std::size_t MAX_SCHEDULED_REQUESTS = 256;
  static constexpr int MAX_UNAUTHORIZED_RESENDS = 2;

  class InternalClientProvider;
  class BaseTokenListener;
  class GetAccessTokenListener;
  class RegistrationTokenListener;
  class RefreshAccessTokenListener;
  class ScheduledRequest;
  class CommonListener;
  class ErrorNotificationTask;

  static std::shared_ptr<AuthenticatedHttpClient> Create(
      std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
      const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& authEndpoint,
      std::shared_ptr<GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
      std::shared_ptr<Random> random, const ITimeProvider* timeProvider);
  ~AuthenticatedHttpClient() override;

  // Runs the scheduler's due tasks, marks a token whose refresh time has passed as invalid and
  // refreshes it, or sends the requests that waited for a token.
  void ProcessData() override;
  std::shared_ptr<RequestController> SendRequest(zarn::HttpRequest& request,
                                                 std::shared_ptr<IResponseListener> listener,
                                                 std::shared_ptr<IStringStreamFactory> streamFactory) override;

  // Each throws InvalidStateError "Already signed in" (state not 0) or "Token request in
  // progress"; the outcome reaches the sign-in listeners later.
  void SignInAsService(const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithPassword(const std::string& login, const std::string& password, const AuthScopes& scopes,
                          std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithSteamAppTicket(const std::string& ticket, const AuthScopes& scopes,
                                std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithRefreshToken(const std::string& refreshToken, bool withoutNewSessionNotification,
                              const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithServerKey(const std::string& serverKey, const AuthScopes& scopes,
                           std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithXboxXboxXstsTokenAndSignature(const std::string& xstsToken, const std::string& signature,
                                               const std::string& marketplaceId, const std::string& locale,
                                               const AuthScopes& scopes,
                                               std::shared_ptr<IAuthInternalListener> listener) override;
  void SignInWithPSNAuthCode(const std::string& psnClientId, const std::string& psnAuthCode, std::int32_t issuerId,
                             const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) override;
  void AnonymousSignIn(const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) override;
  // Throws InvalidStateError "No refresh token" (state 0 without one) or "Token request in
  // progress".
  void RefreshAccessToken(const SuperMap<>& additionalParams,
                          std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;
  // Throws InvalidStateError "Not signed in" in state 0.
  void SignOut() override;

  void AddAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) override;
  void RemoveAccessTokenChangedListener(std::shared_ptr<IAccessTokenChangedInternalListener> listener) override;
  void AddAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) override;
  void RemoveAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) override;
  // These join the request in flight; without one they do nothing.
  void AddSignInListener(std::shared_ptr<IAuthInternalListener> listener) override;
  void RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) override;
  void AddRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;
  void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override;

  bool IsTokenRequestInProgress() const override;
  bool IsSignInRequestInProgress() const override { return signInListener_ != nullptr; }
  bool IsRefreshAccessTokenRequestInProgress() const override { return refreshListener_ != nullptr; }
  bool IsAuthenticated() const override { return state_ != NOT_AUTHENTICATED; }
  bool HasAccessToken() const override { return !accessToken_.empty(); }
  const SessionID& GetSessionID() const override { return sessionId_; }
  const std::string& GetAccessToken() const override { return accessToken_; }
  const std::string& GetRefreshToken() const override { return refreshToken_; }
  AuthenticationState GetState() const { return state_; }
  Time GetExpiryTime() const { return expiryTime_; }
  Time GetRefreshTime() const { return refreshTime_; }

  // Reads members of the token answer beyond the standard ones; false rejects the answer.
  virtual bool ParseAuthResponseAdditionalData(JsonObject& answer);

protected:
  AuthenticatedHttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager,
                          const std::string& clientId, const std::string& clientSecret,
                          std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& authEndpoint,
                          std::shared_ptr<GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
                          std::shared_ptr<Random> random, const ITimeProvider* timeProvider);
  // Gives the client a new provider; throws std::bad_weak_ptr before it is shared-owned.
  void Init();

  ContextLogger logger_;

private:
  HttpRequest CreateRequestWithCommonParams() const;
  HttpRequest CreateRefreshTokenRequest(const AuthScopes& scopes) const;
  // The checks and the sending common to all grants; `grant` adds its parameters to the request.
  void SignIn(const std::string& description, const std::string& grantType, const AuthScopes& scopes,
              std::shared_ptr<IAuthInternalListener> listener, bool registrationToken,
              const std::function<void(HttpRequest&)>& grant);
  void StoreTokenAnswer(const BaseTokenListener& answer);
  void InvalidateAccessToken();

  std::shared_ptr<RequestController> SendRequestWithAuthentication(zarn::HttpRequest& request,
                                                                   std::shared_ptr<IResponseListener> listener,
                                                                   std::shared_ptr<IStringStreamFactory> streamFactory,
                                                                   int unauthorizedResends);
  std::shared_ptr<RequestController> SendRequestWithoutAuthentication(
      zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
      std::shared_ptr<IStringStreamFactory> streamFactory);
  std::shared_ptr<RequestController> SendRequestCommon(zarn::HttpRequest& request,
                                                       std::shared_ptr<IResponseListener> listener,
                                                       std::shared_ptr<IStringStreamFactory> streamFactory,
                                                       int unauthorizedResends);
  void ScheduleRequestForSendingWithAuthenticationLater(const zarn::HttpRequest& request,
                                                        std::shared_ptr<IResponseListener> listener,
                                                        std::shared_ptr<IStringStreamFactory> streamFactory,
                                                        int unauthorizedResends);
  void SendScheduledRequestsWithAuthentication();
  void NotifyErrorLater(std::shared_ptr<IResponseListener> listener, const zarn::HttpRequest& request);

  std::string clientId_;
  std::string clientSecret_;
  std::shared_ptr<IHttpClient> innerClient_;
  ServiceEndpoint authEndpoint_;
  std::shared_ptr<GenericListenerRegistry> listenerRegistry_;
  const ITimeProvider* timeProvider_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<Random> random_;
  std::shared_ptr<InternalClientProvider> clientProvider_;
  std::deque<std::shared_ptr<ScheduledRequest>> scheduledRequests_;
  AuthenticationState state_ = NOT_AUTHENTICATED;
  SessionID sessionId_;
  std::string accessToken_;
  std::string refreshToken_;
  std::string authorizationHeaderValue_;
  Time expiryTime_;
  Time refreshTime_;
  GenericListenerCaller<IAccessTokenChangedInternalListener> accessTokenChangedListeners_;
  GenericListenerCaller<IAuthLostInternalListener> authLostListeners_;
  std::shared_ptr<GetAccessTokenListener> signInListener_;
  std::shared_ptr<RefreshAccessTokenListener> refreshListener_;
};

}  // namespace zarn_1_92_2
