#pragma once
// `WebSocketManager`: opens WebSocket connections. It connects over TCP (TLS for "wss"), sends
// the opening handshake with the caller's extra headers, checks the server's answer and hands a
// ready `WebSocket` to the listener, or tells it why none came.
//
//   auto manager = std::make_shared<zarn::WebSocketManager>("Broker", loggerRoot, tcpSockets, &scheduler,
//                                                           applicationInfo, zarn::TimeInterval(30'000'000));
//   zarn::Url url;
//   zarn::Url::Parse("wss://broker.example/clients/1/users/2/push", url);
//   manager->Connect(url, listener, headers);   // OnConnectionEstablished or OnConnectionFailed, once
//
// The answer's accept key must match the key sent. A redirect (302) is followed at most
// MAX_REDIRECTS times in a row and only to a WebSocket URL on the same host that is not less
// secure ("wss" never goes to "ws"), so the extra headers (credentials) never reach another
// host. A handshake that does not end within the handshake time-out fails. Main-loop thread.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class ApplicationInfo;
class ITcpSocketManager;
class ITransport;
class Scheduler;
class WebSocket;

class IWebSocketManagerListener {
public:
  enum FailureReason : std::int32_t { CONNECTION_FAILED = 0, UNAUTHORIZED = 1, HANDSHAKE_FAILED = 2 };

  virtual ~IWebSocketManagerListener() = default;
  virtual void OnConnectionEstablished(std::shared_ptr<WebSocket> webSocket) = 0;
  virtual void OnConnectionFailed(const std::string& address, FailureReason reason) = 0;
};

class IWebSocketManager {
public:
  virtual ~IWebSocketManager() = default;
  // `headers` go into the handshake as they are, in their order.
  virtual void Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
                       const HttpHeaders& headers) = 0;
};

class WebSocketManager : public IWebSocketManager, public std::enable_shared_from_this<WebSocketManager> {
public:
  static constexpr int MAX_REDIRECTS = 3;
  static constexpr std::uint64_t DEFAULT_HANDSHAKE_TIMEOUT_MICROSECONDS = 30ULL * 1000 * 1000;

  class TcpSocketManagerListener;
  class WebSocketHandshakeTransportListener;

  WebSocketManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                   std::shared_ptr<ITcpSocketManager> tcpSocketManager, Scheduler* scheduler,
                   const ApplicationInfo& applicationInfo, TimeInterval heartbeatInterval);
  ~WebSocketManager();

  // The manager must be owned by a shared pointer.
  void Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener,
               const HttpHeaders& headers) override;
  void SetHandshakeTimeout(TimeInterval timeout) { handshakeTimeout_ = timeout; }

private:
  struct HandshakeData;

  void Connect(const Url& url, std::shared_ptr<IWebSocketManagerListener> listener, const HttpHeaders& headers,
               int redirects);
  void StartHandshake(const std::shared_ptr<ITransport>& transport, const std::shared_ptr<HandshakeData>& data);
  // False when the redirect is not to be followed.
  bool FollowRedirect(const std::shared_ptr<HandshakeData>& data, const std::string& location);
  void InitializeWebSocketLater(const std::shared_ptr<ITransport>& transport,
                                const std::shared_ptr<WebSocketHandshakeTransportListener>& handshake);
  void InitializeWebSocket(const std::shared_ptr<ITransport>& transport,
                           const std::shared_ptr<WebSocketHandshakeTransportListener>& handshake);
  void ForgetTransport(const ITransport* transport);
  void ReportFailureLater(const std::shared_ptr<IWebSocketManagerListener>& listener, const std::string& address,
                          IWebSocketManagerListener::FailureReason reason);

  ContextLogger logger_;
  std::shared_ptr<ILoggerRoot> loggerRoot_;
  std::shared_ptr<ITcpSocketManager> tcpSocketManager_;
  Scheduler* scheduler_;
  UserAgent userAgent_;
  TimeInterval heartbeatInterval_;
  TimeInterval handshakeTimeout_{DEFAULT_HANDSHAKE_TIMEOUT_MICROSECONDS};
  // Membership keeps a transport alive while its handshake runs.
  std::set<std::shared_ptr<ITransport>> handshaking_;
};

}  // namespace zarn
