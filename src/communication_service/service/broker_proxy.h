#pragma once
// `BrokerProxy`: one notification-broker connection for the signed-in user, shared by every
// local program. Local sessions subscribe topics through it (sort 2, the broker's own requests)
// and receive each message of their topics as the broker sent it.
//
//   auto proxy = std::make_shared<BrokerProxy>(loggerRoot, &scheduler, &dataProcessors, registry);
//   proxy->Initialize(userClient, clientId, identity);
//   proxy->SubscribeTopic("friends", session->GetConnection(), listener);
//   session->GetMessageHandlerRegistry().RegisterMessageHandler(
//       std::make_shared<BrokerSubscribeForTopicRequestHandler>(loggerRoot, session.get(), proxy));
//
// Main thread only. Destinations whose connection has closed are dropped as messages are relayed.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

namespace zarn {
class IDataProcessorManager;
class IUserAuthenticatedClient;
class Scheduler;
}  // namespace zarn

namespace tavrel::common {
class BaseZarnPbSession;
class IUserIdentityProvider;
class SelfConnectingBrokerClient;
}  // namespace tavrel::common

namespace tavrel::communication_service {

class IBrokerProxySubscribeTopicListener : public zarn::TypeAwareListener<60> {
public:
  virtual void OnSubsribeTopicSuccess(const std::string& topic,
                                      std::shared_ptr<zarn::IZarnPbConnection> connection) = 0;
  virtual void OnSubsribeTopicFailure(const std::string& topic,
                                      std::shared_ptr<zarn::IZarnPbConnection> connection) = 0;
};

class BrokerProxy : public std::enable_shared_from_this<BrokerProxy> {
public:
  class BrokerClientMessageListener;
  class BrokerClientSubsribeTopicListener;

  BrokerProxy(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
              zarn::IDataProcessorManager* dataProcessorManager,
              std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry);
  ~BrokerProxy();

  // Builds and starts the broker client once.
  void Initialize(std::shared_ptr<zarn::IUserAuthenticatedClient> userClient, const std::string& clientId,
                  std::shared_ptr<common::IUserIdentityProvider> userIdentityProvider);
  bool IsInitialized() const { return brokerClient_ != nullptr; }
  void SubscribeTopic(const std::string& topic, const std::shared_ptr<zarn::IZarnPbConnection>& connection,
                      std::shared_ptr<IBrokerProxySubscribeTopicListener> listener);

private:
  using Destinations = std::set<std::weak_ptr<zarn::IZarnPbConnection>, std::owner_less<>>;

  void AddDestination(const std::string& topic, const std::shared_ptr<zarn::IZarnPbConnection>& connection);
  void Relay(const std::string& topic, const std::shared_ptr<const zarn::ZarnPbMessage>& message);

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  zarn::IDataProcessorManager* dataProcessorManager_;
  std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry_;
  std::shared_ptr<common::SelfConnectingBrokerClient> brokerClient_;
  std::map<std::string, Destinations> destinations_;
};

// A local program's broker authentication: always 200, the broker itself being reached with the
// service's own sign-in (only this user's programs reach the session server).
class BrokerAuthRequestHandler : public common::SubprotocolZarnPbMessageHandler<common::BaseZarnPbSession, 2> {
public:
  BrokerAuthRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::BaseZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class BrokerSubscribeForTopicRequestHandler
    : public common::SubprotocolZarnPbMessageHandler<common::BaseZarnPbSession, 2> {
public:
  class SubscribeForTopicListener;

  BrokerSubscribeForTopicRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                        common::BaseZarnPbSession* session, std::shared_ptr<BrokerProxy> proxy);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;

private:
  std::shared_ptr<BrokerProxy> proxy_;
};

}  // namespace tavrel::communication_service
