#include "peer/zarn_utils/network/authenticated_http_client.h"

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "peer/zarn_utils/string.h"

namespace zarn_1_92_2 {

namespace {

constexpr std::size_t kVisibleSecretCharacters = 4;
constexpr std::size_t kVisibleAuthorizationCharacters = 20;
constexpr HttpResponseCode kUnauthorized = 401;
constexpr const char* kBearerPrefix = "Bearer ";
constexpr const char* kRegistrationTokenMember = "steam_registration_token";

std::string MaskedSecret(const std::string& secret) {
  return String::CoverSensitiveData(secret, kVisibleSecretCharacters);
}

bool ParseSessionId(const std::string& text, SessionID& id) { return SessionID::Parse(text, id); }

}  // namespace

// Holds the client weakly. Sign-out clears it and makes a new one, which cuts every listener,
// waiting request and token answer made before off from the client.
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
  ErrorNotificationTask(std::shared_ptr<IResponseListener> listener, const zarn::HttpRequest& request)
      : listener_(std::move(listener)), request_(request) {}
  void Run() override {
    if (listener_) listener_->OnError(request_);
  }

private:
  std::shared_ptr<IResponseListener> listener_;
  zarn::HttpRequest request_;
};

class AuthenticatedHttpClient::BaseTokenListener : public IHttpClient::IResponseListener,
                                                   public std::enable_shared_from_this<BaseTokenListener> {
public:
  BaseTokenListener(const std::string& contextName, std::shared_ptr<ILoggerRoot> loggerRoot,
                    std::shared_ptr<InternalClientProvider> provider)
      : logger_(contextName, std::move(loggerRoot)), provider_(std::move(provider)) {}

  void OnResponse(const zarn::HttpRequest& request, const HttpResponse& response) override {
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

  void OnError(const zarn::HttpRequest& /*request*/) override {
    logger_.Error("Got an error on token request");
    auto client = provider_->GetClient();
    if (!client) {
      logger_.Warning("Parent client gone; ignoring the error");
      return;
    }
    auto self = shared_from_this();
    NotifyError(*client);
  }

  virtual void OnResponseSuccess(AuthenticatedHttpClient& client, const zarn::HttpRequest& /*request*/,
                                 const HttpResponse& response) {
    if (!ParseResponseSuccess(client, response.GetContent())) {
      NotifyError(client);
      return;
    }
    client.StoreTokenAnswer(*this);
    NotifySuccess(client);
  }

  virtual void OnResponseFailure(AuthenticatedHttpClient& client, const zarn::HttpRequest& /*request*/,
                                 const HttpResponse& response) {
    logger_.Warning("Failed to get token: %s", ErrorResponse(response).ToString().c_str());
    NotifyError(client);
  }

  virtual void NotifySuccess(AuthenticatedHttpClient& client) = 0;
  virtual void NotifyError(AuthenticatedHttpClient& client) = 0;

  SessionID sessionId;
  std::string accessToken;
  std::string refreshToken;
  TimeInterval expiresIn;

protected:
  bool ParseResponseSuccess(AuthenticatedHttpClient& client, const std::string& content) {
    JsonObject answer;
    if (!JsonObject::Parse(content, answer)) {
      logger_.Warning("%s", answer.GetErrorMessage().c_str());
      return false;
    }
    std::uint32_t expiresInSeconds = 0;
    if (!answer.Get("session_id", sessionId, ParseSessionId, true) || !answer.Get("access_token", accessToken, true) ||
        !answer.Get("refresh_token", refreshToken, true) || !answer.Get("expires_in", expiresInSeconds, true)) {
      logger_.Warning("%s", answer.GetErrorMessage().c_str());
      return false;
    }
    expiresIn = TimeInterval(std::uint64_t{expiresInSeconds} * TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
    if (!client.ParseAuthResponseAdditionalData(answer)) {
      logger_.Warning("%s", answer.GetErrorMessage().c_str());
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
                         std::shared_ptr<IAuthInternalListener> listener)
      : BaseTokenListener("AuthenticatedHttpClient::GetAccessTokenListener", std::move(loggerRoot),
                          std::move(provider)),
        listeners_(std::move(registry), std::move(listener)) {}

  GenericListenerCaller<IAuthInternalListener>& GetListenerCaller() { return listeners_; }

  void NotifySuccess(AuthenticatedHttpClient& client) override {
    listeners_.CallListeners(&IAuthInternalListener::OnAuthSuccess);
    client.accessTokenChangedListeners_.CallListeners(&IAccessTokenChangedInternalListener::OnAccessTokenChanged,
                                                      client.accessToken_);
    Release(client);
  }

  void NotifyError(AuthenticatedHttpClient& client) override {
    if (responseCode_ == 0) {
      logger_.Warning("Failed to authenticate: no response");
      listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureConnectionFailure);
    } else if (responseCode_ == 400 || responseCode_ == 404) {
      logger_.Warning("Failed to authenticate: invalid credentials");
      listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureInvalidCredentials);
    } else {
      logger_.Warning("Failed to authenticate: responseCode=%u", responseCode_);
      listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureUnspecifiedReason);
    }
    Release(client);
  }

protected:
  // After the listeners: one of them starting another sign-in from the callback is refused.
  void Release(AuthenticatedHttpClient& client) {
    if (client.signInListener_.get() == this) client.signInListener_.reset();
  }

  GenericListenerCaller<IAuthInternalListener> listeners_;
};

// The grants of other platforms' accounts: a 404 carries the token with which the game can
// register the account.
class AuthenticatedHttpClient::RegistrationTokenListener : public GetAccessTokenListener {
public:
  using GetAccessTokenListener::GetAccessTokenListener;

  void OnResponseFailure(AuthenticatedHttpClient& client, const zarn::HttpRequest& request,
                         const HttpResponse& response) override {
    if (response.GetResponseCode() != 404) {
      GetAccessTokenListener::OnResponseFailure(client, request, response);
      return;
    }
    logger_.Warning("Failed to authenticate: External account not registered");
    JsonObject answer;
    if (!JsonObject::Parse(response.GetContent(), answer) ||
        !answer.Get(kRegistrationTokenMember, registrationToken_, true)) {
      logger_.Warning("%s", answer.GetErrorMessage().c_str());
      NotifyError(client);
      return;
    }
    listeners_.CallListeners(&IAuthInternalListener::OnAuthFailureAccountNotRegistered, registrationToken_);
    Release(client);
  }

private:
  std::string registrationToken_;
};

class AuthenticatedHttpClient::RefreshAccessTokenListener : public BaseTokenListener {
public:
  RefreshAccessTokenListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                             std::shared_ptr<GenericListenerRegistry> registry,
                             std::shared_ptr<IRefreshAccessTokenInternalListener> listener)
      : BaseTokenListener("AuthenticatedHttpClient::RefreshAccessTokenListener", std::move(loggerRoot),
                          std::move(provider)),
        listeners_(std::move(registry), std::move(listener)) {}

  GenericListenerCaller<IRefreshAccessTokenInternalListener>& GetListenerCaller() { return listeners_; }

  void NotifySuccess(AuthenticatedHttpClient& client) override {
    client.accessTokenChangedListeners_.CallListeners(&IAccessTokenChangedInternalListener::OnAccessTokenChanged,
                                                      client.accessToken_);
    listeners_.CallListeners(&IRefreshAccessTokenInternalListener::OnRefreshAccessTokenSuccess, client.accessToken_);
    Release(client);
  }

  // A failed refresh is not retried: the authentication is lost and callers sign in again.
  void NotifyError(AuthenticatedHttpClient& client) override {
    logger_.Warning("Failed to refresh authentication");
    client.state_ = NOT_AUTHENTICATED;
    client.accessToken_.clear();
    client.refreshToken_.clear();
    client.authLostListeners_.CallListeners(&IAuthLostInternalListener::OnAuthLost);
    NotifyFailure();
    Release(client);
  }

  void NotifyFailure() {
    listeners_.CallListeners(&IRefreshAccessTokenInternalListener::OnRefreshAccessTokenFailure,
                             FailureReason::GENERAL_FAILURE);
  }

private:
  void Release(AuthenticatedHttpClient& client) {
    if (client.refreshListener_.get() == this) client.refreshListener_.reset();
  }

  GenericListenerCaller<IRefreshAccessTokenInternalListener> listeners_;
};

class AuthenticatedHttpClient::ScheduledRequest : public ICancelable {
public:
  ScheduledRequest(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<InternalClientProvider> provider,
                   const zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
                   std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends)
      : logger_("AuthenticatedHttpClient::ScheduledRequest", std::move(loggerRoot)),
        provider_(std::move(provider)),
        request(request),
        listener(std::move(listener)),
        streamFactory(std::move(streamFactory)),
        unauthorizedResends(unauthorizedResends) {}

  // The entry stays in the waiting list and is dropped unsent when its turn comes.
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
  zarn::HttpRequest request;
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

  void OnResponse(const zarn::HttpRequest& request, const HttpResponse& response) override {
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
    // A server that keeps refusing must not keep the request circulating, each time with a new
    // refresh: after a few re-sends the caller gets the 401.
    if (unauthorizedResends_ >= MAX_UNAUTHORIZED_RESENDS) {
      logger_.Warning("Request refused with 401 after %d re-sends with new tokens; passing the refusal on",
                      unauthorizedResends_);
      if (listener_) listener_->OnResponse(request, response);
      return;
    }
    const auto sent = request.GetHeaders().find(HTTP_HEADER_NAME_AUTHORIZATION);
    if (client->state_ == AUTHENTICATED && sent != request.GetHeaders().end() &&
        sent->second == client->authorizationHeaderValue_) {
      logger_.Warning("It was current authorization header that failed; invalidating access token");
      client->InvalidateAccessToken();
    }
    client->ScheduleRequestForSendingWithAuthenticationLater(request, listener_, streamFactory_,
                                                             unauthorizedResends_ + 1);
  }

  void OnError(const zarn::HttpRequest& request) override {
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

std::shared_ptr<AuthenticatedHttpClient> AuthenticatedHttpClient::Create(
    std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
    const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& authEndpoint,
    std::shared_ptr<GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
    std::shared_ptr<Random> random, const ITimeProvider* timeProvider) {
  std::shared_ptr<AuthenticatedHttpClient> client(new AuthenticatedHttpClient(
      std::move(loggerRoot), dataProcessorManager, clientId, clientSecret, std::move(innerClient), authEndpoint,
      std::move(listenerRegistry), scheduler, std::move(random), timeProvider));
  client->Init();
  return client;
}

AuthenticatedHttpClient::AuthenticatedHttpClient(
    std::shared_ptr<ILoggerRoot> loggerRoot, IDataProcessorManager* dataProcessorManager, const std::string& clientId,
    const std::string& clientSecret, std::shared_ptr<IHttpClient> innerClient, const ServiceEndpoint& authEndpoint,
    std::shared_ptr<GenericListenerRegistry> listenerRegistry, zarn::Scheduler* scheduler,
    std::shared_ptr<Random> random, const ITimeProvider* timeProvider)
    : SelfRegisteringDataProcessor(dataProcessorManager),
      logger_("AuthenticatedHttpClient", std::move(loggerRoot)),
      clientId_(clientId),
      clientSecret_(clientSecret),
      innerClient_(std::move(innerClient)),
      authEndpoint_(authEndpoint),
      listenerRegistry_(listenerRegistry),
      timeProvider_(timeProvider),
      scheduler_(scheduler),
      random_(std::move(random)),
      accessTokenChangedListeners_(listenerRegistry),
      authLostListeners_(listenerRegistry) {}

AuthenticatedHttpClient::~AuthenticatedHttpClient() = default;

void AuthenticatedHttpClient::Init() {
  clientProvider_ =
      std::make_shared<InternalClientProvider>(std::weak_ptr<AuthenticatedHttpClient>(shared_from_this()));
}

bool AuthenticatedHttpClient::ParseAuthResponseAdditionalData(JsonObject& /*answer*/) { return true; }

bool AuthenticatedHttpClient::IsTokenRequestInProgress() const {
  return IsSignInRequestInProgress() || IsRefreshAccessTokenRequestInProgress();
}

// Every parameter travels in the query of a GET, as the token endpoint takes them; the
// request is flagged so that no log shows them or the answer.
HttpRequest AuthenticatedHttpClient::CreateRequestWithCommonParams() const {
  HttpRequest request;
  request.SetSensitiveDataInParams(true);
  request.SetSensitiveDataInResponse(true);
  request.SetVersion(HttpVersion::HTTP_1_1);
  request.SetMethod(HttpMethod::GET);
  request.SetEndpoint(authEndpoint_);
  request.SetResource("token");
  request.GetHeaders()
      .add(HTTP_HEADER_NAME_ACCEPT, CONTENT_TYPE_APPLICATION_JSON)
      .add(HTTP_HEADER_NAME_CONTENT_TYPE, CONTENT_TYPE_APPLICATION_JSON);
  request.GetParams().add("client_id", clientId_).add("client_secret", clientSecret_);
  return request;
}

HttpRequest AuthenticatedHttpClient::CreateRefreshTokenRequest(const AuthScopes& scopes) const {
  HttpRequest request = CreateRequestWithCommonParams();
  request.GetParams().add("grant_type", "refresh_token").add("refresh_token", refreshToken_);
  if (sessionId_.IsValid()) request.GetParams().add("session_id", String::ToString(sessionId_.GetValue()));
  if (!scopes.empty()) request.GetParams().add("scope", scopes.ToString());
  return request;
}

void AuthenticatedHttpClient::SignIn(const std::string& description, const std::string& grantType,
                                     const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener,
                                     bool registrationToken, const std::function<void(HttpRequest&)>& grant) {
  logger_.Debug("%s", description.c_str());
  if (state_ != NOT_AUTHENTICATED) throw InvalidStateError("Already signed in");
  if (IsTokenRequestInProgress()) throw InvalidStateError("Token request in progress");
  HttpRequest request = CreateRequestWithCommonParams();
  if (!grantType.empty()) request.GetParams().add("grant_type", grantType);
  grant(request);
  if (!scopes.empty()) request.GetParams().add("scope", scopes.ToString());
  if (registrationToken) {
    signInListener_ = std::make_shared<RegistrationTokenListener>(logger_.GetLoggerRoot(), clientProvider_,
                                                                  listenerRegistry_, std::move(listener));
  } else {
    signInListener_ = std::make_shared<GetAccessTokenListener>(logger_.GetLoggerRoot(), clientProvider_,
                                                               listenerRegistry_, std::move(listener));
  }
  innerClient_->SendRequest(request, signInListener_, nullptr);
}

void AuthenticatedHttpClient::SignInAsService(const AuthScopes& scopes,
                                              std::shared_ptr<IAuthInternalListener> listener) {
  SignIn("Performing a sign in request: no user", "client_credentials", scopes, std::move(listener), false,
         [](HttpRequest&) {});
}

void AuthenticatedHttpClient::SignInWithPassword(const std::string& login, const std::string& password,
                                                 const AuthScopes& scopes,
                                                 std::shared_ptr<IAuthInternalListener> listener) {
  SignIn(String::Format("Performing a sign in request: login=%s", MaskedSecret(login).c_str()), "password", scopes,
         std::move(listener), false,
         [&](HttpRequest& request) { request.GetParams().add("username", login).add("password", password); });
}

void AuthenticatedHttpClient::SignInWithSteamAppTicket(const std::string& ticket, const AuthScopes& scopes,
                                                       std::shared_ptr<IAuthInternalListener> listener) {
  SignIn(String::Format("Performing a sign in request: steamAppTicket=%s", MaskedSecret(ticket).c_str()),
         "steam_ticket", scopes, std::move(listener), true,
         [&](HttpRequest& request) { request.GetParams().add("steam_ticket", ticket); });
}

// The refresh token is stored once the checks have passed, so it stays even when the sign-in
// then fails.
void AuthenticatedHttpClient::SignInWithRefreshToken(const std::string& refreshToken,
                                                     bool withoutNewSessionNotification, const AuthScopes& scopes,
                                                     std::shared_ptr<IAuthInternalListener> listener) {
  SignIn(String::Format("Performing a sign in request: refreshToken=%s withoutNewSessionNotification=%d",
                        MaskedSecret(refreshToken).c_str(), withoutNewSessionNotification ? 1 : 0),
         std::string(), AuthScopes(), std::move(listener), false, [&](HttpRequest& request) {
           refreshToken_ = refreshToken;
           request = CreateRefreshTokenRequest(scopes);
           if (!withoutNewSessionNotification) request.GetParams().add("without_new_session", "1");
         });
}

void AuthenticatedHttpClient::SignInWithServerKey(const std::string& serverKey, const AuthScopes& scopes,
                                                  std::shared_ptr<IAuthInternalListener> listener) {
  SignIn("Performing a sign in request: no user, extended authentication", "extended_client_credentials", scopes,
         std::move(listener), false, [&](HttpRequest& request) { request.GetParams().add("server_key", serverKey); });
}

void AuthenticatedHttpClient::SignInWithXboxXboxXstsTokenAndSignature(
    const std::string& xstsToken, const std::string& signature, const std::string& marketplaceId,
    const std::string& locale, const AuthScopes& scopes, std::shared_ptr<IAuthInternalListener> listener) {
  SignIn(String::Format("Performing a sign in request: xstsToken=%s, signature=%s, marketplaceID=%s, locale=%s",
                        MaskedSecret(xstsToken).c_str(), MaskedSecret(signature).c_str(), marketplaceId.c_str(),
                        locale.c_str()),
         "xsts_token", scopes, std::move(listener), true, [&](HttpRequest& request) {
           request.GetParams().add("locale", locale).add("marketplace_id", marketplaceId);
           request.GetHeaders().add(HTTP_HEADER_NAME_AUTHORIZATION, xstsToken).add("Signature", signature);
         });
}

void AuthenticatedHttpClient::SignInWithPSNAuthCode(const std::string& psnClientId, const std::string& psnAuthCode,
                                                    std::int32_t issuerId, const AuthScopes& scopes,
                                                    std::shared_ptr<IAuthInternalListener> listener) {
  SignIn(String::Format("Performing a sign in request: psnAuthCode=%s, issuerID=%d", MaskedSecret(psnAuthCode).c_str(),
                        issuerId),
         "psn_auth_code", scopes, std::move(listener), true, [&](HttpRequest& request) {
           request.GetParams()
               .add("psn_client_id", psnClientId)
               .add("psn_auth_code", psnAuthCode)
               .add("psn_issuer_id", String::ToString(issuerId));
         });
}

void AuthenticatedHttpClient::AnonymousSignIn(const AuthScopes& scopes,
                                              std::shared_ptr<IAuthInternalListener> listener) {
  SignIn("Performing an anonymous sign in request", "anonymous", scopes, std::move(listener), false,
         [](HttpRequest&) {});
}

// The refresh falls due at a random point between 80 % and 90 % of the token's lifetime, so
// that games started together do not refresh together.
void AuthenticatedHttpClient::StoreTokenAnswer(const BaseTokenListener& answer) {
  const Time now = timeProvider_->GetTime();
  sessionId_ = answer.sessionId;
  accessToken_ = answer.accessToken;
  refreshToken_ = answer.refreshToken;
  expiryTime_ = Time(now.GetMicroseconds() + answer.expiresIn.GetMicroseconds());
  float spread = 0.1F;
  while (spread >= 0.1F) spread = static_cast<float>((*random_)()) * 0x1p-32F * 0.1F;
  const auto offset = static_cast<std::uint64_t>(static_cast<double>(answer.expiresIn.GetMicroseconds()) *
                                                 static_cast<double>(0.9F - spread));
  refreshTime_ = Time(now.GetMicroseconds() + offset);
  authorizationHeaderValue_ = kBearerPrefix + accessToken_;
  state_ = AUTHENTICATED;
  logger_.Debug("Finished authentication: access_token=%s, refresh_token=%s, session_id=%s",
                MaskedSecret(accessToken_).c_str(), MaskedSecret(refreshToken_).c_str(),
                String::ToString(sessionId_.GetValue()).c_str());
}

void AuthenticatedHttpClient::InvalidateAccessToken() {
  state_ = ACCESS_TOKEN_INVALID;
  accessToken_.clear();
  if (!IsTokenRequestInProgress()) RefreshAccessToken(SuperMap<>(), nullptr);
}

void AuthenticatedHttpClient::ProcessData() {
  if (scheduler_ != nullptr) scheduler_->ProcessData();
  if (state_ != AUTHENTICATED) return;
  const Time now = timeProvider_->GetTime();
  if (refreshTime_ < now) {
    logger_.Debug("Assuming that current access token has expired (supposedly %s): now=%s, expires=%s",
                  expiryTime_ < now ? "it actually did" : "it will soon", now.ToISO8601String().c_str(),
                  expiryTime_.ToISO8601String().c_str());
    InvalidateAccessToken();
    return;
  }
  if (!scheduledRequests_.empty()) SendScheduledRequestsWithAuthentication();
}

void AuthenticatedHttpClient::RefreshAccessToken(const SuperMap<>& additionalParams,
                                                 std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  logger_.Debug("Performing a refresh access token request: refreshToken=%s", MaskedSecret(refreshToken_).c_str());
  if (state_ == NOT_AUTHENTICATED && refreshToken_.empty()) throw InvalidStateError("No refresh token");
  if (IsTokenRequestInProgress()) throw InvalidStateError("Token request in progress");
  HttpRequest request = CreateRefreshTokenRequest(AuthScopes());
  for (const auto& [name, value] : additionalParams) request.GetParams().add(name, value);
  refreshListener_ = std::make_shared<RefreshAccessTokenListener>(logger_.GetLoggerRoot(), clientProvider_,
                                                                  listenerRegistry_, std::move(listener));
  innerClient_->SendRequest(request, refreshListener_, nullptr);
}

// A token request in flight stays bound to the old provider, so its answer will be dropped;
// its record goes now, and its listeners hear that it failed, so that nobody waits for it and
// the next sign-in may start at once.
void AuthenticatedHttpClient::SignOut() {
  if (state_ == NOT_AUTHENTICATED) throw InvalidStateError("Not signed in");
  logger_.Debug("Clearing authentication");
  clientProvider_->Clear();
  Init();
  state_ = NOT_AUTHENTICATED;
  accessToken_.clear();
  refreshToken_.clear();
  auto refresh = std::move(refreshListener_);
  signInListener_.reset();
  authLostListeners_.CallListeners(&IAuthLostInternalListener::OnAuthLost);
  if (refresh) refresh->NotifyFailure();
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequest(
    zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory) {
  switch (state_) {
    case ACCESS_TOKEN_INVALID:
      ScheduleRequestForSendingWithAuthenticationLater(request, std::move(listener), std::move(streamFactory), 0);
      return request.GetController();
    case AUTHENTICATED:
      return SendRequestWithAuthentication(request, std::move(listener), std::move(streamFactory), 0);
    case NOT_AUTHENTICATED:
      break;
  }
  if (request.IsAuthenticationRequired()) {
    logger_.Warning("Unable to send a request for which authentication is required while not authenticated");
    NotifyErrorLater(std::move(listener), request);
    return request.GetController();
  }
  return SendRequestWithoutAuthentication(request, std::move(listener), std::move(streamFactory));
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequestWithoutAuthentication(
    zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory) {
  logger_.Debug("Sending a request without adding the authorization header");
  return SendRequestCommon(request, std::move(listener), std::move(streamFactory), 0);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequestWithAuthentication(
    zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  request.GetHeaders()
      .remove(HTTP_HEADER_NAME_AUTHORIZATION)
      .add(HTTP_HEADER_NAME_AUTHORIZATION, authorizationHeaderValue_)
      .remove(HTTP_HEADER_NAME_X_SESSION)
      .add(HTTP_HEADER_NAME_X_SESSION, String::ToString(sessionId_.GetValue()));
  logger_.Debug("Sending a request with authorization header: %s",
                String::CoverSensitiveData(authorizationHeaderValue_, kVisibleAuthorizationCharacters).c_str());
  return SendRequestCommon(request, std::move(listener), std::move(streamFactory), unauthorizedResends);
}

std::shared_ptr<RequestController> AuthenticatedHttpClient::SendRequestCommon(
    zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  auto common = std::make_shared<CommonListener>(logger_.GetLoggerRoot(), clientProvider_, std::move(listener),
                                                 streamFactory, unauthorizedResends);
  return innerClient_->SendRequest(request, std::move(common), std::move(streamFactory));
}

void AuthenticatedHttpClient::ScheduleRequestForSendingWithAuthenticationLater(
    const zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
    std::shared_ptr<IStringStreamFactory> streamFactory, int unauthorizedResends) {
  if (scheduledRequests_.size() >= MAX_SCHEDULED_REQUESTS) {
    logger_.Warning("Already %zu requests wait for a token; failing one more", scheduledRequests_.size());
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
  while (!scheduledRequests_.empty() && state_ == AUTHENTICATED) {
    auto scheduled = std::move(scheduledRequests_.front());
    scheduledRequests_.pop_front();
    if (scheduled->request.GetController()->IsCanceled()) continue;
    SendRequestWithAuthentication(scheduled->request, scheduled->listener, scheduled->streamFactory,
                                  scheduled->unauthorizedResends);
  }
}

void AuthenticatedHttpClient::NotifyErrorLater(std::shared_ptr<IResponseListener> listener,
                                               const zarn::HttpRequest& request) {
  scheduler_->Schedule(std::make_shared<ErrorNotificationTask>(std::move(listener), request));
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
  if (signInListener_) signInListener_->GetListenerCaller().AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveSignInListener(std::shared_ptr<IAuthInternalListener> listener) {
  if (signInListener_) signInListener_->GetListenerCaller().RemoveListener(listener);
}

void AuthenticatedHttpClient::AddRefreshAccessTokenListener(
    std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  if (refreshListener_) refreshListener_->GetListenerCaller().AddListener(std::move(listener));
}

void AuthenticatedHttpClient::RemoveRefreshAccessTokenListener(
    std::shared_ptr<IRefreshAccessTokenInternalListener> listener) {
  if (refreshListener_) refreshListener_->GetListenerCaller().RemoveListener(listener);
}

}  // namespace zarn_1_92_2
