#include "communication_service/zarn_utils/network/authenticated_web_socket_manager.h"

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/network/web_socket.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::uint64_t kTokenRequestWaitMicroseconds = 1000 * 1000;

}  // namespace

class AuthenticatedWebSocketManager::ConnectionListener : public IWebSocketManagerListener {
public:
  ConnectionListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<AuthenticatedWebSocketManager> manager,
                     std::shared_ptr<IWebSocketManagerListener> listener)
      : logger_("AuthenticatedWebSocketManager::ConnectionListener", std::move(loggerRoot)),
        manager_(std::move(manager)),
        listener_(std::move(listener)) {}

  void OnConnectionEstablished(std::shared_ptr<WebSocket> webSocket) override {
    logger_.Debug("OnConnectionEstablished");
    listener_->OnConnectionEstablished(std::move(webSocket));
  }

  void OnConnectionFailed(const std::string& address, FailureReason reason) override {
    logger_.Error("OnConnectionFailed: address=%s, failureReason=%u", address.c_str(), static_cast<unsigned>(reason));
    listener_->OnConnectionFailed(address, reason);
    auto manager = manager_.lock();
    if (!manager || reason != UNAUTHORIZED || manager->client_->IsTokenRequestInProgress()) return;
    manager->StartRefresh(nullptr);
  }

private:
  ContextLogger logger_;
  std::weak_ptr<AuthenticatedWebSocketManager> manager_;
  std::shared_ptr<IWebSocketManagerListener> listener_;
};

// Serves one connection attempt: the client keeps refresh listeners beyond one refresh, so it
// acts on the first outcome only and then leaves.
class AuthenticatedWebSocketManager::RefreshTokenListener : public IRefreshAccessTokenInternalListener,
                                                            public std::enable_shared_from_this<RefreshTokenListener> {
public:
  RefreshTokenListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<AuthenticatedWebSocketManager> manager,
                       Url url, std::shared_ptr<IWebSocketManagerListener> listener, HttpHeaders headers)
      : logger_("AuthenticatedWebSocketManager::RefreshTokenListener", std::move(loggerRoot)),
        manager_(std::move(manager)),
        url_(std::move(url)),
        listener_(std::move(listener)),
        headers_(std::move(headers)) {}

  void OnRefreshAccessTokenSuccess(const std::string& accessToken) override {
    if (!Take()) return;
    logger_.Debug("OnRefreshAccessTokenSuccess: accessToken=%s", String::CoverSensitiveData(accessToken, 4).c_str());
    if (auto manager = manager_.lock()) manager->InternalConnect(url_, listener_, headers_);
  }

  void OnRefreshAccessTokenFailure(FailureReason reason) override {
    if (!Take()) return;
    logger_.Error("OnRefreshAccessTokenFailure: failureReason=%u", static_cast<unsigned>(reason));
    listener_->OnConnectionFailed(url_.GetEndpoint().GetHost(), IWebSocketManagerListener::UNAUTHORIZED);
  }

private:
  bool Take() {
    if (done_) return false;
    done_ = true;
    if (auto manager = manager_.lock()) manager->client_->RemoveRefreshAccessTokenListener(shared_from_this());
    return true;
  }

  ContextLogger logger_;
  std::weak_ptr<AuthenticatedWebSocketManager> manager_;
  Url url_;
  std::shared_ptr<IWebSocketManagerListener> listener_;
  HttpHeaders headers_;
  bool done_ = false;
};

AuthenticatedWebSocketManager::AuthenticatedWebSocketManager(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                             std::shared_ptr<IWebSocketManager> innerManager,
                                                             Scheduler* scheduler,
                                                             std::shared_ptr<internals::IAccessTokenSource> client)
    : logger_("AuthenticatedWebSocketManager", std::move(loggerRoot)),
      innerManager_(std::move(innerManager)),
      scheduler_(scheduler),
      client_(std::move(client)) {}

void AuthenticatedWebSocketManager::Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
                                            const HttpHeaders& headers) {
  if (!client_->IsAuthenticated()) {
    logger_.Warning("Not connecting: no user is signed in");
    const std::string address = url.ToString();
    scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(TimeInterval(0), false, true, [listener, address] {
      listener->OnConnectionFailed(address, IWebSocketManagerListener::UNAUTHORIZED);
    }));
    return;
  }
  if (client_->HasAccessToken()) {
    InternalConnect(url, std::move(listener), headers);
    return;
  }
  if (client_->IsTokenRequestInProgress()) {
    auto self = shared_from_this();
    scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(
        TimeInterval(kTokenRequestWaitMicroseconds), false, false,
        [self, url, listener, headers] { self->Connect(url, listener, headers); }));
    return;
  }
  StartRefresh(std::make_shared<RefreshTokenListener>(logger_.GetLoggerRoot(), weak_from_this(), url,
                                                      std::move(listener), headers));
}

void AuthenticatedWebSocketManager::InternalConnect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
                                                    const HttpHeaders& headers) {
  HttpHeaders authenticated = headers;
  authenticated.add("Authorization", "Bearer " + client_->GetAccessToken());
  authenticated.add("X-Session", client_->GetSessionID().ToString());
  innerManager_->Connect(
      url, std::make_shared<ConnectionListener>(logger_.GetLoggerRoot(), weak_from_this(), std::move(listener)),
      authenticated);
}

void AuthenticatedWebSocketManager::StartRefresh(const std::shared_ptr<RefreshTokenListener>& listener) {
  try {
    client_->RefreshAccessToken(listener);
  } catch (const InvalidStateError& error) {
    logger_.Warning(ContextLogger::ErrorWrapper(error), "Cannot refresh the access token");
    if (listener) listener->OnRefreshAccessTokenFailure(FailureReason::GENERAL_FAILURE);
  }
}

class WebSocketConnector::WebSocketManagerListener : public IWebSocketManagerListener {
public:
  WebSocketManagerListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<IConnectorListener> listener)
      : logger_("WebSocketConnector::WebSocketManagerListener", std::move(loggerRoot)),
        listener_(std::move(listener)) {}

  void OnConnectionEstablished(std::shared_ptr<WebSocket> webSocket) override {
    logger_.Debug("OnConnectionEstablished");
    listener_->OnConnectionEstablished(std::move(webSocket));
  }

  void OnConnectionFailed(const std::string& address, FailureReason reason) override {
    logger_.Debug("OnConnectionFailed; address=%s, failureReason=%u", address.c_str(), static_cast<unsigned>(reason));
    listener_->OnConnectionFailed();
  }

private:
  ContextLogger logger_;
  std::shared_ptr<IConnectorListener> listener_;
};

WebSocketConnector::WebSocketConnector(std::shared_ptr<ILoggerRoot> loggerRoot,
                                       std::shared_ptr<IWebSocketManager> manager, Url url)
    : logger_("WebSocketConnector", std::move(loggerRoot)), manager_(std::move(manager)), url_(std::move(url)) {}

void WebSocketConnector::Connect(std::shared_ptr<IConnectorListener> listener) {
  manager_->Connect(url_, std::make_shared<WebSocketManagerListener>(logger_.GetLoggerRoot(), std::move(listener)),
                    HttpHeaders());
}

}  // namespace zarn
