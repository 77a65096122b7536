#pragma once
// Clients of the notification broker, shared by the service and the peer library: one framed
// protobuf connection (sort 2) over an authenticated WebSocket to
// "/clients/<client id>/users/<user id>/push". The client keeps topic subscriptions, tells topic
// listeners of success, failure and loss, hands pushed messages of subscribed topics (and of
// topics being renewed after a lost link) to its message listener, acknowledges every pushed
// message that carries an id, and subscribes again after a lost connection. The broker's two
// messages are read and written with protobuf's wire-format calls, so that the service's and
// the peer's protocol revisions never meet; only `BrokerZarnPbConnectionFactory` belongs to the
// service's library.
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
#include <optional>
#include <set>
#include <string>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/network/zarn_pb_message.h"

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

// The web-broker messages as they travel (topic 1, content 2, id 3).
namespace internals {
std::string SerializeSubscribeTopicRequest(const std::string& topic);
struct WireMessageFromTopic {
  std::string topic;
  std::string content;
  std::optional<std::uint64_t> id;
};
// Empty when the bytes do not parse or lack the topic or the content.
std::optional<WireMessageFromTopic> ParseMessageFromTopic(const std::string& bytes);
}  // namespace internals

class IBrokerClient {
public:
  virtual ~IBrokerClient() = default;
  virtual void SubscribeTopic(const std::string& topic,
                              std::shared_ptr<IBrokerClientSubscribeTopicListener> listener) = 0;
  virtual void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) = 0;
  virtual bool IsInitialized() const = 0;
};

// The broker's address for one user: "/clients/<client id>/users/<user id>/push" with
// "capabilities=ack-n". Throws zarn::InvalidArgumentError when the client id or the user would
// change the path.
zarn::Url BrokerUrl(const zarn::ServiceEndpoint& brokerEndpoint, const std::string& clientId,
                    const std::string& userId);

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

class BaseBrokerClient : public IBrokerClient, public std::enable_shared_from_this<BaseBrokerClient> {
public:
  class SubscribeTopicListener;

  // `subscribeRetryMode`: whether the connection resends a subscribe request that timed out.
  BaseBrokerClient(
      const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
      std::shared_ptr<zarn::GenericListenerRegistry> registry,
      zarn::ZarnPbRequestHeader::RetryMode subscribeRetryMode = zarn::ZarnPbRequestHeader::UNLIMITED_RETRY);

  // Only on an initialised client. The listener hears success or failure once, and may later
  // hear of the subscription's loss (also when it joined an already subscribed topic).
  void SubscribeTopic(const std::string& topic, std::shared_ptr<IBrokerClientSubscribeTopicListener> listener) override;
  void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) override;
  bool IsInitialized() const override { return connection_ != nullptr; }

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
  // Pending topics that were subscribed before the link closed: their messages still count.
  std::set<std::string> renewingTopics_;

private:
  zarn::ZarnPbRequestHeader::RetryMode subscribeRetryMode_;
};

class SelfConnectingBrokerClient : public BaseBrokerClient {
public:
  class BrokerZarnPbConnectionListener;
  class BrokerMessageListener;

  // On demand, reconnecting: the connection opens for the first request and again after a loss.
  static constexpr std::int32_t CONNECTION_OPTIONS =
      zarn::SelfManagingZarnPbConnection::MODE_ON_DEMAND | zarn::SelfManagingZarnPbConnection::MODE_RECONNECT;

  SelfConnectingBrokerClient(
      std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
      std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory,
      std::shared_ptr<zarn::GenericListenerRegistry> registry,
      std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener,
      std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> establishedListener,
      zarn::ZarnPbRequestHeader::RetryMode subscribeRetryMode = zarn::ZarnPbRequestHeader::UNLIMITED_RETRY);

  // Creates the connection; a second call does nothing.
  void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) override;

private:
  void HandleDisconnect();

  std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory_;
  std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener_;
  std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> establishedListener_;
};

}  // namespace tavrel::common
