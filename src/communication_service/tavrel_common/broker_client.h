#pragma once
// The service's clients of the notification broker: one framed protobuf connection (sort 2)
// over an authenticated WebSocket to "/clients/<client id>/users/<user id>/push". The client
// keeps topic subscriptions, tells topic listeners of success, failure and loss, hands pushed
// messages of subscribed topics to its message listener, acknowledges every pushed message that
// carries an id, and subscribes again after a lost connection.
//
//   auto factory = std::make_shared<tavrel::common::BrokerZarnPbConnectionFactory>(loggerRoot, &scheduler,
//       tcpSockets, userClient, applicationInfo, endpoints->GetBrokerEndpoint(), clientId, identity);
//   auto broker = std::make_shared<tavrel::common::SelfConnectingBrokerClient>(loggerRoot, &scheduler, factory,
//                                                                            registry, nullptr, nullptr);
//   broker->Initialize(messageListener);
//   broker->SubscribeTopic("friends", topicListener);   // the first request opens the connection
//
// Main-loop thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/self_managing_zarn_pb_connection.h"

namespace zarn {
class ApplicationInfo;
class ITcpSocketManager;
class IUserAuthenticatedClient;
class Scheduler;
}  // namespace zarn

namespace tavrel::common {

class IUserIdentityProvider;

class IBrokerClientSubscribeTopicListener : public zarn::TypeAwareListener<58> {
public:
  virtual void OnSubscriptionSuccess(const std::string& topic) = 0;
  virtual void OnSubscriptionFailure(const std::string& topic) = 0;
  // A subscription that had succeeded could not be renewed.
  virtual void OnSubscriptionLost(const std::string& topic) = 0;
};

class IBrokerClientMessageListener : public zarn::TypeAwareListener<59> {
public:
  virtual void OnBrokerMessage(const std::string& topic, std::shared_ptr<const zarn::ZarnPbMessage> message) = 0;
};

class BrokerZarnPbConnectionFactory : public zarn::ISelfManagingZarnPbConnectionFactory {
public:
  static constexpr std::uint64_t HEARTBEAT_INTERVAL_MICROSECONDS = 30ULL * 1000 * 1000;

  BrokerZarnPbConnectionFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                                std::shared_ptr<zarn::ITcpSocketManager> tcpSocketManager,
                                std::shared_ptr<zarn::IUserAuthenticatedClient> userClient,
                                std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
                                const zarn::ServiceEndpoint& brokerEndpoint, std::string clientId,
                                std::shared_ptr<IUserIdentityProvider> userIdentityProvider);

  // A new stack each time: WebSocket manager, authenticated manager, connector, self-managing
  // connection. Throws zarn::InvalidArgumentError when the client id or user would change the
  // broker's path.
  std::shared_ptr<zarn::IZarnPbConnection> Create(
      const std::string& name, std::int32_t options,
      std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> established,
      std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener) override;

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::ITcpSocketManager> tcpSocketManager_;
  std::shared_ptr<zarn::IUserAuthenticatedClient> userClient_;
  std::shared_ptr<zarn::ApplicationInfo> applicationInfo_;
  zarn::ServiceEndpoint brokerEndpoint_;
  std::string clientId_;
  std::shared_ptr<IUserIdentityProvider> userIdentityProvider_;
};

class BaseBrokerClient : public std::enable_shared_from_this<BaseBrokerClient> {
public:
  class SubscribeTopicListener;

  BaseBrokerClient(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                   zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> registry);
  virtual ~BaseBrokerClient() = default;

  // Only on an initialised client. The listener hears success or failure once, and may later
  // hear of the subscription's loss.
  virtual void SubscribeTopic(const std::string& topic, std::shared_ptr<IBrokerClientSubscribeTopicListener> listener);
  virtual void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener);
  virtual bool IsInitialized() const { return connection_ != nullptr; }

  void SendSubscribeTopicRequest(const std::string& topic);
  void HandleBrokerMessage(const std::shared_ptr<const zarn::ZarnPbMessage>& message);

protected:
  void HandleSubscribed(const std::string& topic);
  void HandleFailure(const std::string& topic);

  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
  std::shared_ptr<IBrokerClientMessageListener> messageListener_;
  // Per topic, its listeners and whether each was already told of success.
  std::map<std::string, std::map<std::shared_ptr<IBrokerClientSubscribeTopicListener>, bool>> topicListeners_;
  std::set<std::string> subscribedTopics_;
  std::set<std::string> pendingTopics_;
};

class SelfConnectingBrokerClient : public BaseBrokerClient {
public:
  class BrokerZarnPbConnectionListener;
  class BrokerMessageListener;

  // On demand, reconnecting: the connection opens for the first request and again after a loss.
  static constexpr std::int32_t CONNECTION_OPTIONS =
      zarn::SelfManagingZarnPbConnection::MODE_ON_DEMAND | zarn::SelfManagingZarnPbConnection::MODE_RECONNECT;

  SelfConnectingBrokerClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                             std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory,
                             std::shared_ptr<zarn::GenericListenerRegistry> registry,
                             std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener,
                             std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> establishedListener);

  // Creates the connection; a second call does nothing.
  void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) override;

private:
  void HandleDisconnect();

  std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory_;
  std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener_;
  std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> establishedListener_;
};

}  // namespace tavrel::common
