#include "communication_service/zarn_utils/network/authenticated_http_client.h"

#include <cmath>
#include <limits>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

constexpr std::size_t kVisibleTokenCharacters = 4;
constexpr std::size_t kVisibleAuthorizationHeaderCharacters = 20;
constexpr std::uint64_t kMinimumRefreshRetrySeconds = 60;
constexpr std::uint64_t kRefreshRetrySpreadSeconds = 30;
constexpr const char* kBearerPrefix = "Bearer ";
constexpr const char* kAuthorizationHeader = "Authorization";
constexpr const char* kSessionHeader = "X-Session";
constexpr HttpResponseCode kUnauthorized = 401;

std::string Masked(const std::string& secret) { return String::CoverSensitiveData(secret, kVisibleTokenCharacters); }

std::uint64_t Seconds(std::uint64_t seconds) {
  return seconds * static_cast<std::uint64_t>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
}

bool ParseSessionId(const std::string& text, SessionID& id) { return SessionID::Parse(text, id); }

}  // namespace

std::string AuthScopes::ToString() const { return String::Join(names_, ","); }

// Holds the client weakly; sign-out clears it, which detaches every listener, wrapper and queued
// request made before.
class AuthenticatedHttpClient::InternalClientProvider {
public:
  explicit InternalClientProvider(std::weak_ptr<AuthenticatedHttpClient> client) : client_(std::move(client)) {}
  std::shared_ptr<AuthenticatedHttpClient> GetClient() const { return client_.lock(); }
  void Clear() { client_.reset(); }

private:
  std::weak_ptr<AuthenticatedHttpClient> client_;
};

class AuthenticatedHttpClient::ErrorNotificationTask : public DeferredTaskBase {
public:
  ErrorNotificationTask(std::shared_ptr<IResponseListener> listener, const HttpRequest& request)
      : DeferredTaskBase(TimeInterval(0), false, true), listener_(std::move(listener)), request_(request) {}
  void Run() override {
    if (listener_) listener_->OnError(request_);
  }

private:
  std::shared_ptr<IResponseListener> listener_;
  HttpRequest request_;
};

class AuthenticatedHttpClient::BaseTokenListener : public IHttpClient::IResponseListener,
                                                   public std::enable_shared_from_this<BaseTokenListener> {
public:
  BaseTokenListener(const std::string& contextName, std::shared_ptr<ILoggerRoot> loggerRoot,
                    std::shared_ptr<InternalClientProvider> provider)
      : logger_(contextName, std::move(loggerRoot)), provider_(std::move(provider)) {}

  void OnResponse(const HttpRequest& request, const HttpResponse& response) override {
    logger_.Debug("Received a response to token request");
    auto client = provider_->GetClient();
    if (!client) {
      logger_.Warning("Parent client gone; ignoring the response");
      return;
    }
    auto self = shared_from_this();
    responseCode_ = response.GetResponseCode();
    if (response.IsSuccess()) {
      OnResponseSuccess(*client, request, response);
    } else {
      OnResponseFailure(*client, request, response);
    }
  }

  void OnError(const HttpRequest& /*request*/) override {
    logger_.Error("Got an error on token request");
    auto client = provider_->GetClient();
    if (!client) {
      logger_.Warning("Parent client gone; ignoring the error");
      return;
    }
    auto self = shared_from_this();
    NotifyError(*client, RetryHint(true, Time()));
  }

  virtual void OnResponseSuccess(AuthenticatedHttpClient& client, const HttpRequest& /*request*/,
                                 const HttpResponse& response) {
    if (!ParseResponseSuccess(client, response.GetContent())) {
      NotifyError(client, RetryHint(true, Time()));
      return;
    }
    client.StoreTokenReply(*this);
    logger_.Debug("Finished authentication: access_token=%s, refresh_token=%s, id_token=%s, session_id=%s",
                  Masked(accessToken).c_str(), Masked(refreshToken).c_str(), Masked(idToken).c_str(),
                  sessionId.ToString().c_str());
    NotifySuccess(client);
  }

  virtual void OnResponseFailure(AuthenticatedHttpClient& client, const HttpRequest& /*request*/,
                                 const HttpResponse& response) {
    logger_.Warning("Failed to get token: %s", ErrorResponse(response).ToString().c_str());
    NotifyError(client, RetryHint(response, *client.timeProvider_));
  }

  virtual void NotifySuccess(AuthenticatedHttpClient& client) = 0;
  virtual void NotifyError(AuthenticatedHttpClient& client, const RetryHint& hint) = 0;

  SessionID sessionId;
  std::string accessToken;
  std::string refreshToken;
  std::string idToken;
  TimeInterval expiresIn;

protected:
  bool ParseResponseSuccess(AuthenticatedHttpClient& client, const std::string& content) {
    JsonObject reply;
    if (!JsonObject::Parse(content, reply)) {
      logger_.Warning("%s", reply.GetErrorMessage().c_str());
      return false;
    }
    std::uint32_t expiresInSeconds = 0;
    std::string id;
    if (!reply.Get("session_id", sessionId, ParseSessionId, true) || !reply.Get("access_token", accessToken, true) ||
        !reply.Get("refresh_token", refreshToken, true) || !reply.Get("expires_in", expiresInSeconds, true) ||
        !reply.Get("id_token", id, false)) {
      logger_.Warning("%s", reply.GetErrorMessage().c_str());
      return false;
    }
    if (!id.empty()) logger_.Info("Requested OpenID authorization");
    idToken = id;
    expiresIn = TimeInterval(Seconds(expiresInSeconds));
    if (!client.ParseAuthResponseAdditionalData(reply)) {
      logger_.Warning("%s", reply.GetErrorMessage().c_str());
      return false;
    }
    return true;
  }

  ContextLogger logger_;
  std::shared_ptr<InternalClientProvider> provider_;
  HttpResponseCode responseCode_ = 0;
};

class AuthenticatedHttpClient::GetAccessTokenListener : public BaseTokenListener {
public:
  GetAccessTokenListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                         std::shared_ptr<GenericListenerRegistry> registry,
                         std::shared_ptr<IAuthInternalListener> listener, std::optional<AuthScopes> reSignInScopes)
      : BaseTokenListener("AuthenticatedHttpClient::GetAccessTokenListener", std::move(loggerRoot),
                          std::move(provider)),
        listeners_(std::move(registry), std::move(listener)),
        reSignInScopes_(std::move(reSignInScopes)) {}

  ListenerCaller<IAuthInternalListener>& GetListenerCaller() { return listeners_; }

  void NotifySuccess(AuthenticatedHttpClient& client) override {
    listeners_.CallListeners(&IAuthInternalListener::OnAuthSuccess);
    client.accessTokenChangedListeners_.CallListeners(&IAccessTokenChangedInternalListener::OnAccessTokenChanged,
                                                      client.accessToken_, client.refreshToken_, client.idToken_);
    client.reSignInScopes_ = reSignInScopes_;
    Release(client);
  }

  void NotifyError(AuthenticatedHttpClient& client, const RetryHint& hint) override {
    switch (responseCode_) {
      case 0:
        logger_.Warning("Failed to authenticate: no response");
        listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureConnectionFailure);
        break;
      case 400:
      case 404:
        logger_.Warning("Failed to authenticate: invalid credentials");
        listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureInvalidCredentials);
        break;
      case 403:
        logger_.Warning("Failed to authenticate: no license");
        listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureNoLicense);
        break;
      default:
        logger_.Warning("Failed to authenticate: responseCode=%u", responseCode_);
        listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureUnspecifiedReason, hint);
        break;
    }
    Release(client);
  }

protected:
  void Release(AuthenticatedHttpClient& client) {
    if (client.signInTokenListener_.get() == this) client.signInTokenListener_.reset();
  }

  ListenerCaller<IAuthInternalListener> listeners_;
  std::optional<AuthScopes> reSignInScopes_;
};

// Serves the grants of other platforms' accounts: a 404 carries the token that lets the caller
// register the account.
class AuthenticatedHttpClient::RegistrationTokenListener : public GetAccessTokenListener {
public:
  RegistrationTokenListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                            std::shared_ptr<GenericListenerRegistry> registry,
                            std::shared_ptr<IAuthInternalListener> listener, std::string memberName)
      : GetAccessTokenListener(std::move(loggerRoot), std::move(provider), std::move(registry), std::move(listener),
                               std::nullopt),
        memberName_(std::move(memberName)) {}

  void OnResponseFailure(AuthenticatedHttpClient& client, const HttpRequest& request,
                         const HttpResponse& response) override {
    if (response.GetResponseCode() != 404) {
      GetAccessTokenListener::OnResponseFailure(client, request, response);
      return;
    }
    logger_.Warning("Failed to authenticate: External account not registered");
    JsonObject reply;
    if (!JsonObject::Parse(response.GetContent(), reply) || !reply.Get(memberName_, registrationToken_, true)) {
      logger_.Warning("%s", reply.GetErrorMessage().c_str());
      NotifyError(client, RetryHint(true, Time()));
      return;
    }
    listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureAccountNotRegistered, registrationToken_);
    Release(client);
  }

private:
  std::string memberName_;
  std::string registrationToken_;
};

class AuthenticatedHttpClient::RefreshAccessTokenListener : public BaseTokenListener {
public:
  RefreshAccessTokenListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider)
      : BaseTokenListener("AuthenticatedHttpClient::RefreshAccessTokenListener", std::move(loggerRoot),
                          std::move(provider)) {}

  void NotifySuccess(AuthenticatedHttpClient& client) override {
    client.accessTokenChangedListeners_.CallListeners(&IAccessTokenChangedInternalListener::OnAccessTokenChanged,
                                                      client.accessToken_, client.refreshToken_, client.idToken_);
    client.refreshListeners_.CallListeners(&IRefreshAccessTokenInternalListener::OnRefreshAccessTokenSuccess,
                                           client.accessToken_);
    Release(client);
  }

  void NotifyError(AuthenticatedHttpClient& client, const RetryHint& hint) override {
    logger_.Warning("Failed to refresh authentication");
    if (hint.retry && client.state_ != AuthenticationState::TokenExpired) {
      ScheduleRetry(client, hint);
    } else {
      logger_.Warning("Token is not available");
      client.state_ = AuthenticationState::NotAuthenticated;
      client.accessToken_.clear();
      client.refreshToken_.clear();
      client.idToken_.clear();
      client.reSignInScopes_.reset();
      client.DropScheduledRequests();
      client.authLostListeners_.CallListeners(&IAuthLostInternalListener::OnAuthLost);
      client.refreshListeners_.CallListeners(&IRefreshAccessTokenInternalListener::OnRefreshAccessTokenFailure,
                                             FailureReason::GENERAL_FAILURE);
    }
    Release(client);
  }

private:
  void ScheduleRetry(AuthenticatedHttpClient& client, const RetryHint& hint) {
    const Time now = client.timeProvider_->GetTime();
    Time retryAt = hint.time;
    if (retryAt <= now) {
      logger_.Warning("Got invalid RetryHint, retrying after custom delay (hintTime=%s, now=%s)",
                      hint.time.ToISO8601String().c_str(), now.ToISO8601String().c_str());
      std::uniform_int_distribution<std::uint64_t> spread(0, kRefreshRetrySpreadSeconds);
      retryAt =
          Time(now.GetMicroseconds() + Seconds(kMinimumRefreshRetrySeconds + spread(client.random_->GetEngine())));
    }
    client.refreshTime_ = retryAt;
    if (client.refreshTime_ > client.expiryTime_) {
      logger_.Info("Token refresh time bigger than expiry time, clamping");
      client.refreshTime_ = client.expiryTime_;
    }
    const std::uint64_t until =
        client.refreshTime_ > now ? client.refreshTime_.GetMicroseconds() - now.GetMicroseconds() : 0;
    logger_.Info("Token refresh scheduled at %s, (in %d seconds)", client.refreshTime_.ToISO8601String().c_str(),
                 static_cast<int>(until / Seconds(1)));
  }

  void Release(AuthenticatedHttpClient& client) {
    if (client.refreshTokenListener_.get() == this) client.refreshTokenListener_.reset();
  }
};

class AuthenticatedHttpClient::ScheduledRequest : public ICancelable {
public:
  ScheduledRequest(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                   const HttpRequest& request, std::shared_ptr<IResponseListener> listener,
                   std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends)
      : logger_("AuthenticatedHttpClient::ScheduledRequest", std::move(loggerRoot)),
        provider_(std::move(provider)),
        request(request),
        listener(std::move(listener)),
        streamFactory(std::move(streamFactory)),
        unauthorizedResends(unauthorizedResends) {}

  void Cancel() override {
    auto client = provider_->GetClient();
    if (!client) {
      logger_.Warning("Parent client gone; not canceling scheduled request");
      return;
    }
    logger_.Debug("Canceling a request that was scheduled to be sent later");
    client->NotifyErrorLater(listener, request);
  }

private:
  ContextLogger logger_;
  std::shared_ptr<InternalClientProvider> provider_;

public:
  HttpRequest request;
  std::shared_ptr<IResponseListener> listener;
  std::shared_ptr<IStringStreamFactory> streamFactory;
  int unauthorizedResends;
};

class AuthenticatedHttpClient::CommonListener : public IHttpClient::IResponseListener {
public:
  CommonListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                 std::shared_ptr<IResponseListener> listener, std::shared_ptr<IStringStreamFactory> streamFactory,
                 int unauthorizedResends)
      : logger_("AuthenticatedHttpClient::CommonListener", std::move(loggerRoot)),
        provider_(std::move(provider)),
        listener_(std::move(listener)),
        streamFactory_(std::move(streamFactory)),
        unauthorizedResends_(unauthorizedResends) {}

  void OnResponse(const HttpRequest& request, const HttpResponse& response) override {
    auto client = provider_->GetClient();
    if (!client) {
      logger_.Warning("Received response for a custom request but the client is not available already: ignoring");
      return;
    }
    const bool refused = response.GetResponseCode() == kUnauthorized;
    logger_.Debug("Received a response to a custom request: authenticated=%u, authenticationRequired=%u",
                  refused ? 0U : 1U, request.IsAuthenticationRequired() ? 1U : 0U);
    if (!refused || !request.IsAuthenticationRequired()) {
      if (listener_) listener_->OnResponse(request, response);
      return;
    }
    // A token the server keeps refusing must not start refresh after refresh: after a bounded
    // number of re-sends the caller gets the 401.
    if (unauthorizedResends_ >= MAX_UNAUTHORIZED_RESENDS) {
      logger_.Warning("Request refused with 401 after %d re-sends with new tokens; passing the refusal on",
                      unauthorizedResends_);
      if (listener_) listener_->OnResponse(request, response);
      return;
    }
    const auto sent = request.GetHeaders().find(kAuthorizationHeader);
    const bool carriedCurrentToken =
        sent != request.GetHeaders().end() && sent->second == client->authorizationHeaderValue_;
    if (client->state_ == AuthenticationState::Authenticated && carriedCurrentToken) {
      logger_.Warning("It was current authorization header that failed; invalidating access token");
      client->InvalidateAccessToken();
    }
    client->ScheduleRequestForSendingWithAuthenticationLater(request, listener_, streamFactory_,
                                                             unauthorizedResends_ + 1);
  }

  void OnError(const HttpRequest& request) override {
    if (!provider_->GetClient()) {
      logger_.Warning("Got an error on a custom request but the client is no longer present; ignoring");
      return;
    }
    logger_.Warning("Got an error on a custom request");
    if (listener_) listener_->OnError(request);
  }

private:
  ContextLogger logger_;
  std::shared_ptr<InternalClientProvider> provider_;
  std::shared_ptr<IResponseListener> listener_;
  std::shared_ptr<IStringStreamFactory> streamFactory_;
  int unauthorizedResends_;
};

struct AuthenticatedHttpClient::Grant {
  std::string description = {};
  std::string grantType = {};
  AuthScopes scopes = {};
  SuperMap<> parameters = {};
  HttpHeaders headers = {};
  // The JSON member of a 404 reply that carries a registration token; empty for none.
  std::string registrationMember = {};
  std::shared_ptr<IAuthInternalListener> listener = {};
  std::optional<AuthScopes> reSignInScopes = {};
  bool disableRetries = false;
};

std::shared_ptr<AuthenticatedHttpClient> AuthenticatedHttpClient::Create(
    std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
    const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& tokenEndpoint,
    std::shared_ptr<GenericListenerRegistry> listenerRegistry, Scheduler* scheduler, std::shared_ptr<Random> random,
    const ITimeProvider* timeProvider) {
  std::shared_ptr<AuthenticatedHttpClient> client(new AuthenticatedHttpClient(
      std::move(loggerRoot), dataProcessorManager, clientId, clientSecret, std::move(innerClient), tokenEndpoint,
      std::move(listenerRegistry), scheduler, std::move(random), timeProvider));
  client->Init();
  return client;
}

AuthenticatedHttpClient::AuthenticatedHttpClient(
    std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
    const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& tokenEndpoint,
    std::shared_ptr<GenericListenerRegistry> listenerRegistry, Scheduler* scheduler, std::shared_ptr<Random> random,
    const ITimeProvider* timeProvider)
    : SelfRegisteringDataProcessor(dataProcessorManager),
      logger_("AuthenticatedHttpClient", std::move(loggerRoot)),
      clientId_(clientId),
      clientSecret_(clientSecret),
      innerClient_(std::move(innerClient)),
      tokenEndpoint_(tokenEndpoint),
      listenerRegistry_(listenerRegistry),
      timeProvider_(timeProvider),
      scheduler_(scheduler),
      random_(std::move(random)),
      refreshListeners_(listenerRegistry),
      accessTokenChangedListeners_(listenerRegistry),
      authLostListeners_(listenerRegistry) {}

AuthenticatedHttpClient::~AuthenticatedHttpClient() = default;

void AuthenticatedHttpClient::Init() { clientProvider_ = std::make_shared<InternalClientProvider>(weak_from_this()); }

bool AuthenticatedHttpClient::ParseAuthResponseAdditionalData(JsonObject& /*reply*/) { return true; }

SuperMap<> AuthenticatedHttpClient::GetAdditionalParams() const { return {}; }

bool AuthenticatedHttpClient::IsTokenRequestInProgress() const {
  return IsSignInRequestInProgress() || IsRefreshAccessTokenRequestInProgress();
}

HttpRequest AuthenticatedHttpClient::CreateTokenRequest(const std::string& grantType, const AuthScopes& scopes) const {
  HttpRequest request;
  request.SetSensitiveDataInParams(true);
  request.SetSensitiveDataInResponse(true);
  request.SetVersion(HttpVersion::HTTP_1_1);
  request.SetEndpoint(tokenEndpoint_);
  request.SetMethod(HttpMethod::GET);
  request.SetResource("token");
  request.GetHeaders().add("Accept", "application/json");
  request.GetHeaders().add("Content-Type", "application/json");
  QueryParameters& parameters = request.GetParams();
  parameters.add("client_id", clientId_);
  parameters.add("client_secret", clientSecret_);
  parameters.add("grant_type", grantType);
  if (!scopes.empty()) parameters.add("scope", scopes.ToString());
  return request;
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignIn(const Grant& grant) {
  logger_.Debug("%s", grant.description.c_str());
  if (state_ != AuthenticationState::NotAuthenticated) throw InvalidStateError("Already signed in");
  if (IsTokenRequestInProgress()) throw InvalidStateError("Token request in progress");
  HttpRequest request = CreateTokenRequest(grant.grantType, grant.scopes);
  for (const auto& [name, value] : grant.parameters) request.GetParams().add(name, value);
  for (const auto& [name, value] : grant.headers) request.GetHeaders().add(name, value);
  if (grant.disableRetries) request.SetRetryMode(HttpRequest::RetryMode::NO_RESEND);
  if (grant.registrationMember.empty()) {
    signInTokenListener_ = std::make_shared<GetAccessTokenListener>(
        logger_.GetLoggerRoot(), clientProvider_, listenerRegistry_, grant.listener, grant.reSignInScopes);
  } else {
    signInTokenListener_ = std::make_shared<RegistrationTokenListener>(
        logger_.GetLoggerRoot(), clientProvider_, listenerRegistry_, grant.listener, grant.registrationMember);
  }
  if (NetworkStateManager::IsNetworkInterfaceAvailable()) {
    return innerClient_->SendRequest(request, signInTokenListener_, nullptr);
  }
  NotifyErrorLater(signInTokenListener_, request);
  return request.GetController();
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInAsService(
    const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  return SignIn({.description = "Performing a sign in request: no user",
                 .grantType = "client_credentials",
                 .scopes = scopes,
                 .listener = std::move(listener)});
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithPassword(
    const std::string& login, const std::string& password, const AuthScopes& scopes,
    std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description = String::Format("Performing a sign in request: login=%s", Masked(login).c_str()),
              .grantType = "password",
              .scopes = scopes,
              .listener = std::move(listener)};
  grant.parameters.add("username", login);
  grant.parameters.add("password", password);
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithSteamAppTicket(
    const std::string& appTicket, const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{
      .description = String::Format("Performing a sign in request: steamAppTicket=%s", Masked(appTicket).c_str()),
      .grantType = "steam_ticket",
      .scopes = scopes,
      .registrationMember = "steam_registration_token",
      .listener = std::move(listener)};
  grant.parameters.add("steam_ticket", appTicket);
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithEpicAccessToken(
    const std::string& epicAccessToken, const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description =
                  String::Format("Performing a sign in request: epicAccessToken=%s", Masked(epicAccessToken).c_str()),
              .grantType = "epic_access_token",
              .scopes = scopes,
              .registrationMember = "epic_registration_token",
              .listener = std::move(listener)};
  grant.parameters.add("epic_access_token", epicAccessToken);
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithRefreshToken(
    const std::string& refreshToken, bool newSessionNotification, const AuthScopes& scopes, bool disableRetries,
    std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{
      .description = String::Format("Performing a sign in request: refreshToken=%s withoutNewSessionNotification=%d",
                                    Masked(refreshToken).c_str(), newSessionNotification ? 1 : 0),
      .grantType = "refresh_token",
      .scopes = scopes,
      .listener = std::move(listener),
      .disableRetries = disableRetries};
  if (state_ == AuthenticationState::NotAuthenticated && !IsTokenRequestInProgress()) refreshToken_ = refreshToken;
  grant.parameters.add("refresh_token", refreshToken_);
  if (sessionId_.IsValid()) grant.parameters.add("session_id", sessionId_.ToString());
  if (!newSessionNotification) grant.parameters.add("without_new_session", "1");
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithServerKey(
    const std::string& serverKey, const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description = "Performing a sign in request: no user, extended authentication",
              .grantType = "extended_client_credentials",
              .scopes = scopes,
              .listener = std::move(listener)};
  grant.parameters.add("server_key", serverKey);
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithXboxXboxXstsTokenAndSignature(
    const std::string& xstsToken, const std::string& signature, const std::string& marketplaceId,
    const std::string& locale, const std::string& platform, const AuthScopes& scopes,
    std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description = String::Format(
                  "Performing a sign in request: xstsToken=%s, signature=%s, marketplaceID=%s, locale=%s",
                  Masked(xstsToken).c_str(), Masked(signature).c_str(), marketplaceId.c_str(), locale.c_str()),
              .grantType = "xsts_token",
              .scopes = scopes,
              .registrationMember = "xbox_registration_token",
              .listener = std::move(listener)};
  grant.parameters.add("locale", locale);
  grant.parameters.add("marketplace_id", marketplaceId);
  grant.parameters.add("platform", platform);
  grant.headers.add("Authorization", xstsToken);
  grant.headers.add("Signature", signature);
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithPSNAuthCode(
    const std::string& psnClientId, const std::string& authorizationCode, std::int32_t issuerId,
    const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description = String::Format("Performing a sign in request: psnAuthCode=%s, issuerID=%d",
                                            Masked(authorizationCode).c_str(), issuerId),
              .grantType = "psn_auth_code",
              .scopes = scopes,
              .registrationMember = "psn_registration_token",
              .listener = std::move(listener)};
  grant.parameters.add("psn_client_id", psnClientId);
  grant.parameters.add("psn_auth_code", authorizationCode);
  grant.parameters.add("psn_issuer_id", std::to_string(issuerId));
  return SignIn(grant);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::AnonymousSignIn(
    const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  return SignIn({.description = "Performing an anonymous sign in request",
                 .grantType = "anonymous",
                 .scopes = scopes,
                 .listener = std::move(listener),
                 .reSignInScopes = scopes});
}

// The grant's reply carries a refresh token for the signed-in user, so its refreshes use that
// token like the other user grants rather than anonymous re-sign-ins.
std::shared_ptr<RequestController> AuthenticatedHttpClient::SignInWithAuthorizationCode(
    const std::string& authorizationCode, const std::string& redirectUri,
    std::shared_ptr<IAuthInternalListener> listener) {
  Grant grant{.description = String::Format(
                  "Performing a Authorization Code sign in request: authorizationCode=%s, redirectURL=%s",
                  Masked(authorizationCode).c_str(), redirectUri.c_str()),
              .grantType = "authorization_code",
              .scopes = AuthScopes{"openid"},
              .listener = std::move(listener)};
  grant.parameters.add("code", authorizationCode);
  grant.parameters.add("redirect_uri", redirectUri);
  return SignIn(grant);
}

void AuthenticatedHttpClient::StoreTokenReply(const BaseTokenListener& reply) {
  const Time now = timeProvider_->GetTime();
  sessionId_ = reply.sessionId;
  accessToken_ = reply.accessToken;
  refreshToken_ = reply.refreshToken;
  idToken_ = reply.idToken;
  expiryTime_ = Time(now.GetMicroseconds() + reply.expiresIn.GetMicroseconds());
  const float draw = static_cast<float>(random_->GetEngine()()) * 0x1p-64F;
  const float fraction = 0.9F - 0.1F * draw;
  refreshTime_ = Time(now.GetMicroseconds() +
                      static_cast<std::uint64_t>(static_cast<double>(reply.expiresIn.GetMicroseconds()) * fraction));
  authorizationHeaderValue_ = kBearerPrefix + accessToken_;
  state_ = AuthenticationState::Authenticated;
}

void AuthenticatedHttpClient::InvalidateAccessToken() {
  state_ = AuthenticationState::TokenExpired;
  accessToken_.clear();
  if (!IsTokenRequestInProgress()) RefreshAccessTokenInternal();
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequest(
    HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory) {
  switch (state_) {
    case AuthenticationState::Authenticated:
      return SendRequestWithAuthentication(request, std::move(listener), std::move(streamFactory), 0);
    case AuthenticationState::TokenExpired:
      ScheduleRequestForSendingWithAuthenticationLater(request, std::move(listener), std::move(streamFactory), 0);
      return request.GetController();
    case AuthenticationState::NotAuthenticated:
      break;
  }
  if (request.IsAuthenticationRequired()) {
    logger_.Warning("Unable to send a request for which authentication is required while not authenticated");
    NotifyErrorLater(std::move(listener), request);
    return request.GetController();
  }
  logger_.Debug("Sending a request without adding the authorization header");
  return SendRequestCommon(request, std::move(listener), std::move(streamFactory), 0);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequestWithAuthentication(
    HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  HttpHeaders& headers = request.GetHeaders();
  headers.remove(kAuthorizationHeader);
  headers.add(kAuthorizationHeader, authorizationHeaderValue_);
  headers.remove(kSessionHeader);
  headers.add(kSessionHeader, sessionId_.ToString());
  logger_.Debug("Sending a request with authorization header: %s",
                String::CoverSensitiveData(authorizationHeaderValue_, kVisibleAuthorizationHeaderCharacters).c_str());
  return SendRequestCommon(request, std::move(listener), std::move(streamFactory), unauthorizedResends);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequestCommon(
    HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  auto wrapper = std::make_shared<CommonListener>(logger_.GetLoggerRoot(), clientProvider_, std::move(listener),
                                                  streamFactory, unauthorizedResends);
  return innerClient_->SendRequest(request, std::move(wrapper), std::move(streamFactory));
}

void AuthenticatedHttpClient::ScheduleRequestForSendingWithAuthenticationLater(
    const HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  if (state_ == AuthenticationState::NotAuthenticated) {
    NotifyErrorLater(std::move(listener), request);
    return;
  }
  logger_.Debug("Scheduling a request for sending later");
  auto scheduled =
      std::make_shared<ScheduledRequest>(logger_.GetLoggerRoot(), clientProvider_, request, std::move(listener),
                                         std::move(streamFactory), unauthorizedResends);
  request.GetController()->Push(scheduled);
  scheduledRequests_.push_back(std::move(scheduled));
}

void AuthenticatedHttpClient::SendScheduledRequestsWithAuthentication() {
  logger_.Debug("Sending %d scheduled requests", static_cast<int>(scheduledRequests_.size()));
  while (!scheduledRequests_.empty()) {
    auto scheduled = std::move(scheduledRequests_.front());
    scheduledRequests_.pop_front();
    if (scheduled->request.GetController()->IsCanceled()) continue;
    SendRequestWithAuthentication(scheduled->request, scheduled->listener, scheduled->streamFactory,
                                  scheduled->unauthorizedResends);
  }
}

void AuthenticatedHttpClient::DropScheduledRequests() {
  if (scheduledRequests_.empty()) return;
  logger_.Warning("Authentication lost; failing %d requests that waited for a token",
                  static_cast<int>(scheduledRequests_.size()));
  auto dropped = std::move(scheduledRequests_);
  scheduledRequests_.clear();
  for (const auto& scheduled : dropped) {
    if (!scheduled->request.GetController()->IsCanceled()) NotifyErrorLater(scheduled->listener, scheduled->request);
  }
}

void AuthenticatedHttpClient::NotifyErrorLater(std::shared_ptr<IResponseListener> listener,
                                               const HttpRequest& request) {
  scheduler_->Schedule(std::make_shared<ErrorNotificationTask>(std::move(listener), request));
}

void AuthenticatedHttpClient::ProcessData() {
  if (state_ != AuthenticationState::Authenticated) return;
  const Time now = timeProvider_->GetTime();
  if (now >= refreshTime_) {
    logger_.Debug("Current access token needs to be refreshed: now=%s, expires=%s", now.ToISO8601String().c_str(),
                  expiryTime_.ToISO8601String().c_str());
    if (!IsTokenRequestInProgress()) RefreshAccessTokenInternal();
    if (now >= expiryTime_) {
      logger_.Debug("Current access token has expired: now=%s, expires=%s", now.ToISO8601String().c_str(),
                    expiryTime_.ToISO8601String().c_str());
      state_ = AuthenticationState::TokenExpired;
      accessToken_.clear();
      return;
    }
  }
  if (!scheduledRequests_.empty()) SendScheduledRequestsWithAuthentication();
}

HttpRequest AuthenticatedHttpClient::CreateRefreshTokenRequest() const {
  HttpRequest request = CreateTokenRequest("refresh_token", AuthScopes());
  request.GetParams().add("refresh_token", refreshToken_);
  if (sessionId_.IsValid()) request.GetParams().add("session_id", sessionId_.ToString());
  return request;
}

void AuthenticatedHttpClient::RefreshAccessTokenInternal() {
  logger_.Debug("Performing a refresh access token request: refreshToken=%s", Masked(refreshToken_).c_str());
  HttpRequest request =
      reSignInScopes_ ? CreateTokenRequest("anonymous", *reSignInScopes_) : CreateRefreshTokenRequest();
  for (const auto& [name, value] : GetAdditionalParams()) request.GetParams().add(name, value);
  refreshTokenListener_ = std::make_shared<RefreshAccessTokenListener>(logger_.GetLoggerRoot(), clientProvider_);
  if (NetworkStateManager::IsNetworkInterfaceAvailable()) {
    innerClient_->SendRequest(request, refreshTokenListener_, nullptr);
  } else {
    auto listener = refreshTokenListener_;
    listener->OnError(request);
  }
}

void AuthenticatedHttpClient::RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  refreshListeners_.AddListener(std::move(listener));
  if (state_ == AuthenticationState::NotAuthenticated && refreshToken_.empty()) {
    throw InvalidStateError("No refresh token");
  }
  refreshTime_ = Time();
}

// A token request in flight is forgotten with the provider it holds: its reply will be ignored,
// so it no longer counts as in progress and a new sign-in may start at once.
void AuthenticatedHttpClient::SignOut() {
  if (state_ == AuthenticationState::NotAuthenticated) throw InvalidStateError("Not signed in");
  logger_.Debug("Clearing authentication");
  clientProvider_->Clear();
  Init();
  signInTokenListener_.reset();
  refreshTokenListener_.reset();
  state_ = AuthenticationState::NotAuthenticated;
  accessToken_.clear();
  refreshToken_.clear();
  reSignInScopes_.reset();
  DropScheduledRequests();
  authLostListeners_.CallListeners(&IAuthLostInternalListener::OnAuthLost);
}

void AuthenticatedHttpClient::AddAccessTokenChangedListener(
    std::shared_ptr<IAccessTokenChangedInternalListener> listener) {
  accessTokenChangedListeners_.AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveAccessTokenChangedListener(
    std::shared_ptr<IAccessTokenChangedInternalListener> listener) {
  accessTokenChangedListeners_.RemoveListener(listener);
}

void AuthenticatedHttpClient::AddAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) {
  authLostListeners_.AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveAuthLostListener(std::shared_ptr<IAuthLostInternalListener> listener) {
  authLostListeners_.RemoveListener(listener);
}

void AuthenticatedHttpClient::AddSignInListener(std::shared_ptr<IAuthInternalListener> listener) {
  if (signInTokenListener_) signInTokenListener_->GetListenerCaller().AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) {
  if (signInTokenListener_) signInTokenListener_->GetListenerCaller().RemoveListener(listener);
}

void AuthenticatedHttpClient::AddRefreshAccessTokenListener(
    std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  refreshListeners_.AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveRefreshAccessTokenListener(
    std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  refreshListeners_.RemoveListener(listener);
}

}  // namespace zarn
