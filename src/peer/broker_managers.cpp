#include "peer/broker_managers.h"

#include "peer/facade/social_facade_events.h"
#include "peer/peer_context.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/scheduling/scheduler.h"

namespace tavrel::peer {

namespace webbroker = tavrel::protocols::webbroker_service;

class BaseBrokerManager::SubscriptionListener : public common_1_92_2::IBrokerClientSubscribeTopicListener {
public:
  SubscriptionListener(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, std::weak_ptr<BaseBrokerManager> manager,
                       std::uint32_t retryDelay)
      : logger_("BaseBrokerManager::SubscriptionListener", std::move(loggerRoot)),
        manager_(std::move(manager)),
        retryDelay_(retryDelay) {}

  void OnSubscriptionSuccess(const std::string& topic) override {
    logger_.Debug("Successfully subscribed for topic: %s", topic.c_str());
  }
  void OnSubscriptionFailure(const std::string& topic) override {
    logger_.Error("Failed to subscribe for topic: %s", topic.c_str());
    HandleFailure(topic);
  }
  void OnSubscriptionLost(const std::string& topic) override {
    logger_.Error("Failed to re-subscribe for topic: %s", topic.c_str());
    HandleFailure(topic);
  }

  // The next attempt waits this listener's delay and gets a listener with twice the delay, at
  // most a minute.
  void HandleFailure(const std::string& topic) {
    auto manager = manager_.lock();
    if (!manager) return;
    const std::uint32_t next = 2 * retryDelay_ < MAX_RETRY_DELAY_SECONDS ? 2 * retryDelay_ : MAX_RETRY_DELAY_SECONDS;
    auto listener = std::make_shared<SubscriptionListener>(logger_.GetLoggerRoot(), manager_, next);
    auto client = manager->brokerClient_;
    manager->peerContext_->GetApplication()->GetScheduler()->Schedule(std::make_shared<zarn_1_92_2::UnsafeCallbackTask>(
        zarn_1_92_2::TimeInterval(static_cast<std::uint64_t>(retryDelay_) * 1000 * 1000), false, false,
        [client, listener, topic] { client->SubscribeTopic(topic, listener); }));
  }

private:
  zarn_1_92_2::ContextLogger logger_;
  std::weak_ptr<BaseBrokerManager> manager_;
  std::uint32_t retryDelay_;
};

class BaseBrokerManager::MessageListener : public common_1_92_2::IBrokerClientMessageListener {
public:
  MessageListener(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, std::weak_ptr<BaseBrokerManager> manager)
      : logger_("BaseBrokerManager::MessageListener", std::move(loggerRoot)), manager_(std::move(manager)) {}

  void OnBrokerMessage(const std::string& topic, std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override {
    logger_.Debug("OnBrokerMessage: topic=%s", topic.c_str());
    webbroker::MessageFromTopic parsed;
    if (!parsed.ParseFromString(message->GetContent())) {
      logger_.Warning("Failed to parse %s", "tavrel.protocols.webbroker_service.MessageFromTopic");
      return;
    }
    auto manager = manager_.lock();
    if (!manager) return;
    logger_.Raw(parsed.content());
    manager->HandleMessage(parsed);
  }

private:
  zarn_1_92_2::ContextLogger logger_;
  std::weak_ptr<BaseBrokerManager> manager_;
};

BaseBrokerManager::BaseBrokerManager(const std::string& loggerName, PeerContext* peerContext,
                                     std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient)
    : logger_(loggerName, peerContext->GetLoggerRoot()),
      peerContext_(peerContext),
      brokerClient_(std::move(brokerClient)) {}

void BaseBrokerManager::Initialize() {
  auto self = shared_from_this();
  brokerClient_->Initialize(std::make_shared<MessageListener>(logger_.GetLoggerRoot(), self));
}

bool BaseBrokerManager::IsInitialized() const { return brokerClient_->IsInitialized(); }

void BaseBrokerManager::InnerSubsribeTopic(const std::string& topic) {
  auto self = shared_from_this();
  brokerClient_->SubscribeTopic(
      topic, std::make_shared<SubscriptionListener>(logger_.GetLoggerRoot(), self, FIRST_RETRY_DELAY_SECONDS));
}

DirectBrokerManager::DirectBrokerManager(PeerContext* peerContext,
                                         std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient)
    : BaseBrokerManager("DirectBrokerManager", peerContext, std::move(brokerClient)) {}

void DirectBrokerManager::SubscribeTopic(const std::string& topic) { InnerSubsribeTopic(topic); }

void DirectBrokerManager::HandleMessage(const webbroker::MessageFromTopic& message) {
  if (message.topic() == "__session") {
    HandleSessionMessage(message);
    return;
  }
  if (!message.has_id()) {
    logger_.Error("Received MessageFromTopic without ID");
    return;
  }
  peerContext_->GetFacadeScheduler()->Schedule(
      std::make_shared<facade::NotificationReceivedFacadeEvent>(message.id(), message.topic(), message.content()));
}

void DirectBrokerManager::HandleSessionMessage(const webbroker::MessageFromTopic& message) {
  zarn_1_92_2::JsonObject root;
  zarn_1_92_2::JsonObject data;
  if (!zarn_1_92_2::JsonObject::Parse(message.content(), root) || !root.Get("data", data, true)) {
    logger_.Warning("%s", root.GetErrorMessage().c_str());
    return;
  }
  zarn_1_92_2::SessionID session;
  std::string clientId;
  if (!data.Get("session_id", session, &zarn_1_92_2::SessionID::Parse, true) ||
      !data.Get("client_id", clientId, true)) {
    logger_.Warning("%s", data.GetErrorMessage().c_str());
    return;
  }
  if (clientId != peerContext_->GetClientID()) {
    logger_.Debug("Got session message about other clientID: clientID=%s, otherClientID=%s",
                  peerContext_->GetClientID().c_str(), clientId.c_str());
    return;
  }
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::OtherSessionStartedFacadeEvent>(session));
}

}  // namespace tavrel::peer
