#pragma once
// Adapters between the WebSocket manager and the broker connection:
// `AuthenticatedWebSocketManager` opens every connection with the signed-in user's access token
// ("Authorization: Bearer ..." and "X-Session"), getting a token first when there is none;
// `WebSocketConnector` turns one WebSocket URL into an `IConnector` for a self-managing
// connection.
//
//   auto plain = std::make_shared<zarn::WebSocketManager>("Broker", loggerRoot, tcpSockets, &scheduler, info, beat);
//   auto authenticated = zarn::AuthenticatedWebSocketManager::Create(loggerRoot, plain, &scheduler, userClient);
//   auto connector = std::make_shared<zarn::WebSocketConnector>(loggerRoot, authenticated, brokerUrl);
//   connector->Connect(listener);
//
// Neither retries on its own, except the one-second wait while a token request runs; a refusal
// with 401 starts one token refresh so that the next attempt finds a new token. The token is
// never logged in the clear. Main-loop thread.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/connector.h"
#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/network/web_socket_manager.h"
#include "communication_service/zarn_utils/simple_id.h"
#include "communication_service/zarn_utils/super_map.h"

namespace zarn {

class IRefreshAccessTokenInternalListener;
class Scheduler;

namespace internals {

// What the manager reads of an OAuth client: the signed-in user's token and a way to renew it.
class IAccessTokenSource {
public:
  virtual ~IAccessTokenSource() = default;
  virtual bool IsAuthenticated() const = 0;
  virtual bool HasAccessToken() const = 0;
  virtual bool IsTokenRequestInProgress() const = 0;
  virtual const std::string& GetAccessToken() const = 0;
  virtual const SessionID& GetSessionID() const = 0;
  // Throws InvalidStateError when there is nothing to refresh.
  virtual void RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
  virtual void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) = 0;
};

// Any client with those operations: the service's, and the peer library's, whose refresh also
// takes additional parameters.
template <typename Client>
class ClientAccessTokenSource : public IAccessTokenSource {
public:
  explicit ClientAccessTokenSource(std::shared_ptr<Client> client) : client_(std::move(client)) {}

  bool IsAuthenticated() const override { return client_->IsAuthenticated(); }
  bool HasAccessToken() const override { return client_->HasAccessToken(); }
  bool IsTokenRequestInProgress() const override { return client_->IsTokenRequestInProgress(); }
  const std::string& GetAccessToken() const override { return client_->GetAccessToken(); }
  const SessionID& GetSessionID() const override { return client_->GetSessionID(); }
  void RefreshAccessToken(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override {
    if constexpr (requires(Client & client) { client.RefreshAccessToken(listener); }) {
      client_->RefreshAccessToken(std::move(listener));
    } else {
      client_->RefreshAccessToken(SuperMap<>(), std::move(listener));
    }
  }
  void RemoveRefreshAccessTokenListener(std::shared_ptr<IRefreshAccessTokenInternalListener> listener) override {
    client_->RemoveRefreshAccessTokenListener(std::move(listener));
  }

private:
  std::shared_ptr<Client> client_;
};

}  // namespace internals

class AuthenticatedWebSocketManager : public IWebSocketManager,
                                      public std::enable_shared_from_this<AuthenticatedWebSocketManager> {
public:
  class ConnectionListener;
  class RefreshTokenListener;

  // `client`: the user-authenticated client whose token opens the connections.
  template <typename Client>
  static std::shared_ptr<AuthenticatedWebSocketManager> Create(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                               std::shared_ptr<IWebSocketManager> innerManager,
                                                               Scheduler* scheduler, std::shared_ptr<Client> client) {
    return std::shared_ptr<AuthenticatedWebSocketManager>(new AuthenticatedWebSocketManager(
        std::move(loggerRoot), std::move(innerManager), scheduler,
        std::make_shared<internals::ClientAccessTokenSource<Client>>(std::move(client))));
  }

  void Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
               const HttpHeaders& headers) override;
  // Connects with the current token.
  void InternalConnect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener, const HttpHeaders& headers);

private:
  AuthenticatedWebSocketManager(std::shared_ptr<ILoggerRoot> loggerRoot,
                                std::shared_ptr<IWebSocketManager> innerManager, Scheduler* scheduler,
                                std::shared_ptr<internals::IAccessTokenSource> client);

  // A refresh the client refuses (nothing to refresh) counts as failed.
  void StartRefresh(const std::shared_ptr<RefreshTokenListener>& listener);

  ContextLogger logger_;
  std::shared_ptr<IWebSocketManager> innerManager_;
  Scheduler* scheduler_;
  std::shared_ptr<internals::IAccessTokenSource> client_;
};

class WebSocketConnector : public IConnector {
public:
  class WebSocketManagerListener;

  WebSocketConnector(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<IWebSocketManager> manager, Url url);

  // One attempt at the URL, without extra headers.
  void Connect(std::shared_ptr<IConnectorListener> listener) override;

private:
  ContextLogger logger_;
  std::shared_ptr<IWebSocketManager> manager_;
  Url url_;
};

}  // namespace zarn
