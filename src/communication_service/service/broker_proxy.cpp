#include "communication_service/service/broker_proxy.h"

#include "communication_service/service/application.h"
#include "communication_service/tavrel_common/base_zarn_pb_session.h"
#include "communication_service/tavrel_common/broker_client.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "protocols/webbroker_service.pb.h"

namespace tavrel::communication_service {

namespace wb = protocols::webbroker_service;

class BrokerProxy::BrokerClientMessageListener : public common::IBrokerClientMessageListener {
public:
  BrokerClientMessageListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<BrokerProxy> proxy)
      : logger_("BrokerProxy::BrokerClientMessageListener", std::move(loggerRoot)), proxy_(std::move(proxy)) {}

  void OnBrokerMessage(const std::string& topic, std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    logger_.Debug("Broker message received: topic=%s", topic.c_str());
    if (const auto proxy = proxy_.lock()) proxy->Relay(topic, message);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<BrokerProxy> proxy_;
};

class BrokerProxy::BrokerClientSubsribeTopicListener : public common::IBrokerClientSubscribeTopicListener {
public:
  BrokerClientSubsribeTopicListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<BrokerProxy> proxy,
                                    std::weak_ptr<zarn::IZarnPbConnection> connection,
                                    std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                    std::shared_ptr<IBrokerProxySubscribeTopicListener> listener)
      : logger_("BrokerProxy::BrokerClientSubsribeTopicListener", std::move(loggerRoot)),
        proxy_(std::move(proxy)),
        connection_(std::move(connection)),
        caller_(std::move(registry), std::move(listener)) {}

  void OnSubscriptionSuccess(const std::string& topic) override {
    logger_.Debug("Subscription success: topic=%s", topic.c_str());
    const auto connection = connection_.lock();
    const auto proxy = proxy_.lock();
    if (!connection || !proxy) return;
    proxy->AddDestination(topic, connection);
    caller_.CallListeners(&IBrokerProxySubscribeTopicListener::OnSubsribeTopicSuccess, topic, connection);
  }

  void OnSubscriptionFailure(const std::string& topic) override {
    logger_.Error("Subscription failure: topic=%s", topic.c_str());
    if (const auto connection = connection_.lock())
      caller_.CallListeners(&IBrokerProxySubscribeTopicListener::OnSubsribeTopicFailure, topic, connection);
  }

  void OnSubscriptionLost(const std::string& topic) override {
    logger_.Error("Subscription lost: topic=%s", topic.c_str());
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<BrokerProxy> proxy_;
  std::weak_ptr<zarn::IZarnPbConnection> connection_;
  zarn::ListenerCaller<IBrokerProxySubscribeTopicListener> caller_;
};

BrokerProxy::BrokerProxy(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                         zarn::IDataProcessorManager* dataProcessorManager,
                         std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry)
    : loggerRoot_(loggerRoot),
      logger_("BrokerProxy", loggerRoot),
      scheduler_(scheduler),
      dataProcessorManager_(dataProcessorManager),
      listenerRegistry_(std::move(listenerRegistry)) {}

BrokerProxy::~BrokerProxy() = default;

void BrokerProxy::Initialize(std::shared_ptr<zarn::IUserAuthenticatedClient> userClient, const std::string& clientId,
                             std::shared_ptr<common::IUserIdentityProvider> userIdentityProvider) {
  if (IsInitialized()) return;
  const Application& application = Application::GetInstance();
  const auto configuration = application.GetConfiguration();
  auto sockets = std::make_shared<zarn::TcpSocketManager>("BrokerProxy::TcpSocketManger", loggerRoot_,
                                                          dataProcessorManager_, scheduler_);
  auto factory = std::make_shared<common::BrokerZarnPbConnectionFactory>(
      loggerRoot_, scheduler_, std::move(sockets), std::move(userClient), configuration->GetApplicationInfo(),
      configuration->GetEndpointProvider()->GetBrokerEndpoint(), clientId, std::move(userIdentityProvider));
  brokerClient_ = std::make_shared<common::SelfConnectingBrokerClient>(loggerRoot_, scheduler_, std::move(factory),
                                                                       listenerRegistry_, nullptr, nullptr);
  brokerClient_->Initialize(std::make_shared<BrokerClientMessageListener>(loggerRoot_, weak_from_this()));
}

void BrokerProxy::SubscribeTopic(const std::string& topic, const std::shared_ptr<zarn::IZarnPbConnection>& connection,
                                 std::shared_ptr<IBrokerProxySubscribeTopicListener> listener) {
  logger_.Debug("SubscribeTopic: %s", topic.c_str());
  brokerClient_->SubscribeTopic(
      topic, std::make_shared<BrokerClientSubsribeTopicListener>(loggerRoot_, weak_from_this(), connection,
                                                                 listenerRegistry_, std::move(listener)));
}

void BrokerProxy::AddDestination(const std::string& topic, const std::shared_ptr<zarn::IZarnPbConnection>& connection) {
  destinations_[topic].insert(connection);
}

void BrokerProxy::Relay(const std::string& topic, const std::shared_ptr<const zarn::ZarnPbMessage>& message) {
  const auto found = destinations_.find(topic);
  if (found == destinations_.end()) {
    logger_.Warning("No destinations for topic=%s", topic.c_str());
    return;
  }
  auto& destinations = found->second;
  for (auto destination = destinations.begin(); destination != destinations.end();) {
    const auto connection = destination->lock();
    if (!connection) {
      // A closed program never comes back under the same connection.
      destination = destinations.erase(destination);
      continue;
    }
    auto copy = std::make_shared<zarn::ZarnPbMessage>();
    copy->SetSort(message->GetSort());
    copy->SetType(message->GetType());
    copy->SetContent(message->GetContent());
    connection->SendAdHocMessage(std::move(copy));
    ++destination;
  }
}

BrokerAuthRequestHandler::BrokerAuthRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                   common::BaseZarnPbSession* session)
    : SubprotocolZarnPbMessageHandler("BrokerAuthRequestHandler", std::move(loggerRoot), session, wb::AUTH_REQUEST) {}

void BrokerAuthRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
  answer->SetSort(message->GetSort());
  answer->SetType(wb::AUTH_RESPONSE);
  answer->SetReferenceMessageID(message->GetMessageID());
  answer->SetCode(zarn::ZarnPbResponseCode::OK);
  session_->SendResponse(std::move(answer), nullptr);
}

class BrokerSubscribeForTopicRequestHandler::SubscribeForTopicListener : public IBrokerProxySubscribeTopicListener {
public:
  SubscribeForTopicListener(std::weak_ptr<common::BaseZarnPbSession> session,
                            std::shared_ptr<zarn::ZarnPbResponseMessage> answer)
      : session_(std::move(session)), answer_(std::move(answer)) {}

  void OnSubsribeTopicSuccess(const std::string& topic, std::shared_ptr<zarn::IZarnPbConnection>) override {
    Answer(topic, zarn::ZarnPbResponseCode::OK);
  }
  void OnSubsribeTopicFailure(const std::string& topic, std::shared_ptr<zarn::IZarnPbConnection>) override {
    Answer(topic, zarn::ZarnPbResponseCode::INTERNAL_ERROR);
  }

private:
  void Answer(const std::string& topic, zarn::ZarnPbResponseCode code) {
    const auto session = session_.lock();
    if (!session) return;
    wb::SubscribeTopicResponse response;
    response.set_topic(topic);
    answer_->SetCode(code);
    session->SendResponse(answer_, &response);
  }

  std::weak_ptr<common::BaseZarnPbSession> session_;
  std::shared_ptr<zarn::ZarnPbResponseMessage> answer_;
};

BrokerSubscribeForTopicRequestHandler::BrokerSubscribeForTopicRequestHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::BaseZarnPbSession* session,
    std::shared_ptr<BrokerProxy> proxy)
    : SubprotocolZarnPbMessageHandler("BrokerSubscribeForTopicRequestHandler", std::move(loggerRoot), session,
                                      wb::SUBSCRIBE_TOPIC_REQUEST),
      proxy_(std::move(proxy)) {}

void BrokerSubscribeForTopicRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
  answer->SetSort(message->GetSort());
  answer->SetType(wb::SUBSCRIBE_TOPIC_RESPONSE);
  answer->SetReferenceMessageID(message->GetMessageID());
  wb::SubscribeTopicRequest request;
  if (!request.ParseFromString(message->GetContent())) {
    logger_.Warning("Failed to parse %s", request.GetTypeName().c_str());
    answer->SetCode(zarn::ZarnPbResponseCode::BAD_REQUEST);
    session_->SendResponse(std::move(answer), nullptr);
    return;
  }
  logger_.Debug("Received SubscribeTopicRequest: (topic=%s)", request.topic().c_str());
  proxy_->SubscribeTopic(request.topic(), session_->GetConnection(),
                         std::make_shared<SubscribeForTopicListener>(session_->GetPtr(), std::move(answer)));
}

}  // namespace tavrel::communication_service
