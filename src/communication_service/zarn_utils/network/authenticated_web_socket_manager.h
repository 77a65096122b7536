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

namespace zarn {

class IUserAuthenticatedClient;
class Scheduler;

class AuthenticatedWebSocketManager : public IWebSocketManager,
                                      public std::enable_shared_from_this<AuthenticatedWebSocketManager> {
public:
  class ConnectionListener;
  class RefreshTokenListener;

  static std::shared_ptr<AuthenticatedWebSocketManager> Create(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                               std::shared_ptr<IWebSocketManager> innerManager,
                                                               Scheduler* scheduler,
                                                               std::shared_ptr<IUserAuthenticatedClient> client);

  void Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
               const HttpHeaders& headers) override;
  // Connects with the current token.
  void InternalConnect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener, const HttpHeaders& headers);

private:
  AuthenticatedWebSocketManager(std::shared_ptr<ILoggerRoot> loggerRoot,
                                std::shared_ptr<IWebSocketManager> innerManager, Scheduler* scheduler,
                                std::shared_ptr<IUserAuthenticatedClient> client);

  // A refresh the client refuses (nothing to refresh) counts as failed.
  void StartRefresh(const std::shared_ptr<RefreshTokenListener>& listener);

  ContextLogger logger_;
  std::shared_ptr<IWebSocketManager> innerManager_;
  Scheduler* scheduler_;
  std::shared_ptr<IUserAuthenticatedClient> client_;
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
