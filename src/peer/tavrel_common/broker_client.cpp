#include "peer/tavrel_common/broker_client.h"

#include "communication_service/tavrel_common/broker_connection_stack.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "peer/zarn_utils/network/tcp_socket.h"
#include "peer/zarn_utils/network/web_socket.h"

namespace tavrel::common_1_92_2 {

namespace {

constexpr std::uint32_t kRelayedBrokerSort = 2;
constexpr std::uint32_t kRelayedMessageFromTopicType = 5;

}  // namespace

BrokerZarnPbConnectionFactory::BrokerZarnPbConnectionFactory(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    zarn::IDataProcessorManager* dataProcessorManager,
    std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient> authClient, std::shared_ptr<zarn_1_92_2::Random> random,
    std::shared_ptr<zarn::ApplicationInfo> applicationInfo, const zarn::ServiceEndpoint& brokerEndpoint,
    std::string clientId, std::shared_ptr<IUserIdentityProvider> userIdentityProvider)
    : loggerRoot_(std::move(loggerRoot)),
      scheduler_(scheduler),
      dataProcessorManager_(dataProcessorManager),
      authClient_(std::move(authClient)),
      random_(std::move(random)),
      applicationInfo_(std::move(applicationInfo)),
      brokerEndpoint_(brokerEndpoint),
      clientId_(std::move(clientId)),
      userIdentityProvider_(std::move(userIdentityProvider)) {}

std::shared_ptr<zarn::IZarnPbConnection> BrokerZarnPbConnectionFactory::Create(
    const std::string& name, std::int32_t options,
    std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> established,
    std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener) {
  const zarn::Url url =
      tavrel::common::BrokerUrl(brokerEndpoint_, clientId_, userIdentityProvider_->GetUserIdentity().ToString());
  auto sockets = std::make_shared<zarn_1_92_2::TcpSocketManager>("TcpSocketWebSocketManager", loggerRoot_,
                                                                 dataProcessorManager_, scheduler_);
  return tavrel::common::CreateBrokerConnectionStack(loggerRoot_, scheduler_, std::move(sockets), authClient_,
                                                     *applicationInfo_, url, name, options, std::move(established),
                                                     std::move(connectionListener));
}

SelfConnectingBrokerClient::SelfConnectingBrokerClient(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory,
    std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry)
    : tavrel::common::SelfConnectingBrokerClient(std::move(loggerRoot), scheduler, std::move(factory),
                                                 std::move(listenerRegistry), nullptr, nullptr,
                                                 zarn::ZarnPbRequestHeader::NO_RETRY) {}

class SessionBrokerClient::MessageFromTopicHandler : public BaseZarnPbMessageHandler {
public:
  MessageFromTopicHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<SessionBrokerClient> client)
      : BaseZarnPbMessageHandler("MessageFromTopicHandler", std::move(loggerRoot)), client_(std::move(client)) {}

  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    if (auto client = client_.lock()) client->HandleBrokerMessage(message);
  }
  std::uint32_t GetMessageSort() const override { return kRelayedBrokerSort; }
  std::uint32_t GetMessageType() const override { return kRelayedMessageFromTopicType; }

private:
  std::weak_ptr<SessionBrokerClient> client_;
};

class SessionBrokerClient::LinkListener : public zarn::IZarnPbConnectionListener {
public:
  explicit LinkListener(std::weak_ptr<SessionBrokerClient> client) : client_(std::move(client)) {}
  void OnConnectionClosed() override {
    if (auto client = client_.lock()) client->HandleLinkClosed();
  }

private:
  std::weak_ptr<SessionBrokerClient> client_;
};

SessionBrokerClient::SessionBrokerClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                         std::shared_ptr<BaseZarnPbSession> session, zarn::Scheduler* scheduler,
                                         std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry)
    : BaseBrokerClient("SessionBrokerClient", std::move(loggerRoot), scheduler, std::move(listenerRegistry),
                       zarn::ZarnPbRequestHeader::NO_RETRY),
      session_(std::move(session)) {}

void SessionBrokerClient::Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) {
  if (IsInitialized()) return;
  BaseBrokerClient::Initialize(std::move(messageListener));
  auto self = std::static_pointer_cast<SessionBrokerClient>(shared_from_this());
  auto handler = std::make_shared<MessageFromTopicHandler>(logger_.GetLoggerRoot(), self);
  session_->GetMessageHandlerRegistry().RegisterHandler(handler);
  handler_ = std::move(handler);
  connection_ = session_->GetConnection();
  // The link's state is watched so that no topic stays subscribed on a closed link.
  connection_->SetListener(std::make_shared<LinkListener>(self));
}

void SessionBrokerClient::Detach() {
  if (!handler_) return;
  session_->GetMessageHandlerRegistry().UnregisterHandler(handler_);
  handler_.reset();
  connection_->SetListener(nullptr);
}

// The service relays nothing more for these topics once its link is gone: their listeners hear
// of the loss (pending requests fail on their own).
void SessionBrokerClient::HandleLinkClosed() {
  const auto subscribed = std::move(subscribedTopics_);
  subscribedTopics_.clear();
  for (const std::string& topic : subscribed) HandleFailure(topic);
}

}  // namespace tavrel::common_1_92_2
