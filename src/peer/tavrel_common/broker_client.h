#pragma once
// The peer library's clients of the notification broker. `SelfConnectingBrokerClient` opens its
// own authenticated web socket to the broker; `SessionBrokerClient` sends the broker's messages
// (sort 2) on the communication service's connection, which relays them and relays the topic
// messages back. Both keep topic states and listeners in the shared `BaseBrokerClient`; neither
// lets the connection resend a subscribe request (10 s, then failure).
//
//   auto broker = std::make_shared<tavrel::common_1_92_2::SessionBrokerClient>(loggerRoot, session, &scheduler,
//                                                                             registry);
//   broker->Initialize(messageListener);                 // handler for relayed topic messages
//   broker->SubscribeTopic("friends", topicListener);    // success, then perhaps failure or loss
//
// When the communication service's link closes, every subscribed topic is reported lost, so its
// owner can subscribe it again. Everything runs on the internal thread.

#include <memory>
#include <string>

#include "communication_service/tavrel_common/broker_client.h"
#include "peer/tavrel_common/zarn_pb_session.h"

namespace zarn {
class ApplicationInfo;
}

namespace zarn_1_92_2 {
class IUserAuthenticatedClient;
class Random;
}  // namespace zarn_1_92_2

namespace tavrel::common_1_92_2 {

class UserID;

using tavrel::common::BaseBrokerClient;
using tavrel::common::IBrokerClient;
using tavrel::common::IBrokerClientMessageListener;
using tavrel::common::IBrokerClientSubscribeTopicListener;

// Who is signed in, for the broker's address.
class IUserIdentityProvider {
public:
  virtual ~IUserIdentityProvider() = default;
  virtual UserID GetUserIdentity() const = 0;
};

// Each `Create` builds a fresh stack for the user signed in at that moment: TCP socket manager
// "TcpSocketWebSocketManager", web-socket manager "BrokerConnection", the authenticated manager
// on the user's token, the connector and the self-managing connection.
class BrokerZarnPbConnectionFactory : public zarn::ISelfManagingZarnPbConnectionFactory {
public:
  BrokerZarnPbConnectionFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                                zarn::IDataProcessorManager* dataProcessorManager,
                                std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient> authClient,
                                std::shared_ptr<zarn_1_92_2::Random> random,
                                std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
                                const zarn::ServiceEndpoint& brokerEndpoint, std::string clientId,
                                std::shared_ptr<IUserIdentityProvider> userIdentityProvider);

  std::shared_ptr<zarn::IZarnPbConnection> Create(
      const std::string& name, std::int32_t options,
      std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> established,
      std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener) override;

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::Scheduler* scheduler_;
  zarn::IDataProcessorManager* dataProcessorManager_;
  std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient> authClient_;
  std::shared_ptr<zarn_1_92_2::Random> random_;
  std::shared_ptr<zarn::ApplicationInfo> applicationInfo_;
  zarn::ServiceEndpoint brokerEndpoint_;
  std::string clientId_;
  std::shared_ptr<IUserIdentityProvider> userIdentityProvider_;
};

class SelfConnectingBrokerClient : public tavrel::common::SelfConnectingBrokerClient {
public:
  SelfConnectingBrokerClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                             std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory,
                             std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry);
};

class SessionBrokerClient : public BaseBrokerClient {
public:
  class MessageFromTopicHandler;
  class LinkListener;

  SessionBrokerClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<BaseZarnPbSession> session,
                      zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry);
  // Registers the topic-message handler on the session and listens to the link; a second call
  // does nothing. Throws InvalidStateError when another client's handler is registered.
  void Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) override;
  // Unregisters the handler and stops listening to the link, so that a newer client can take
  // the session. The client stays initialised but hears nothing more. Without it the handler
  // stays for the session's life and ignores what comes once the client is gone.
  void Detach();

private:
  void HandleLinkClosed();

  std::shared_ptr<BaseZarnPbSession> session_;
  std::shared_ptr<BaseZarnPbMessageHandler> handler_;
};

}  // namespace tavrel::common_1_92_2
