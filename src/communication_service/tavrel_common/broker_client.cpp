#include "communication_service/tavrel_common/broker_client.h"

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

namespace tavrel::common {

namespace {

constexpr std::uint32_t kBrokerSort = 2;
constexpr std::uint32_t kSubscribeTopicRequestType = 3;
constexpr std::uint32_t kMessageFromTopicType = 5;
constexpr std::uint32_t kSubscribeTimeoutSeconds = 10;

void ScheduleNow(zarn::Scheduler* scheduler, std::function<void()> call) {
  scheduler->Schedule(std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(0), false, true, std::move(call)));
}

}  // namespace

namespace internals {

using google::protobuf::internal::WireFormatLite;

std::string SerializeSubscribeTopicRequest(const std::string& topic) {
  std::string bytes;
  {
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream output(&stream);
    WireFormatLite::WriteString(1, topic, &output);
  }
  return bytes;
}

std::optional<WireMessageFromTopic> ParseMessageFromTopic(const std::string& bytes) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  WireMessageFromTopic message;
  bool hasTopic = false;
  bool hasContent = false;
  while (const std::uint32_t tag = input.ReadTag()) {
    const int field = WireFormatLite::GetTagFieldNumber(tag);
    const auto wireType = WireFormatLite::GetTagWireType(tag);
    bool read = false;
    if (field == 1 && wireType == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      read = hasTopic = WireFormatLite::ReadString(&input, &message.topic);
    } else if (field == 2 && wireType == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      read = hasContent = WireFormatLite::ReadString(&input, &message.content);
    } else if (field == 3 && wireType == WireFormatLite::WIRETYPE_VARINT) {
      std::uint64_t id = 0;
      read = input.ReadVarint64(&id);
      message.id = id;
    } else {
      read = WireFormatLite::SkipField(&input, tag);
    }
    if (!read) return std::nullopt;
  }
  if (!input.ConsumedEntireMessage() || !hasTopic || !hasContent) return std::nullopt;
  return message;
}

}  // namespace internals

zarn::Url BrokerUrl(const zarn::ServiceEndpoint& brokerEndpoint, const std::string& clientId,
                    const std::string& userId) {
  zarn::ResourceStringBuilder resource;
  resource.AddPart("clients").AddPart(clientId).AddPart("users").AddPart(userId).AddPart("push");
  if (!resource.IsValid()) throw zarn::InvalidArgumentError("The client id would change the broker's path");
  zarn::Url url;
  url.SetProtocol(zarn::Url::Protocol::WEB_SOCKET);
  url.SetEndpoint(brokerEndpoint);
  url.SetResource(resource.Build());
  url.GetQueryParameters().add("capabilities", "ack-n");
  return url;
}

class BaseBrokerClient::SubscribeTopicListener : public zarn::IZarnPbResponseListener {
public:
  SubscribeTopicListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<BaseBrokerClient> client,
                         std::string topic)
      : logger_("BaseBrokerClient::SubscribeTopicListener", std::move(root)),
        client_(std::move(client)),
        topic_(std::move(topic)) {}

  void OnResponse(std::shared_ptr<const zarn::ZarnPbRequestMessage>,
                  std::shared_ptr<const zarn::ZarnPbResponseMessage> response) override {
    auto client = client_.lock();
    if (!client) return;
    if (response->GetCode() == zarn::ZarnPbResponseCode::OK) {
      logger_.Debug("Subscribed for topic: %s", topic_.c_str());
      client->HandleSubscribed(topic_);
      return;
    }
    logger_.Error("Failed to subscribe for topic: %s", topic_.c_str());
    client->HandleFailure(topic_);
  }

  void OnError(std::shared_ptr<const zarn::ZarnPbRequestMessage>) override {
    if (auto client = client_.lock()) client->HandleFailure(topic_);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<BaseBrokerClient> client_;
  std::string topic_;
};

BaseBrokerClient::BaseBrokerClient(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                   zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                   zarn::ZarnPbRequestHeader::RetryMode subscribeRetryMode)
    : logger_(loggerName, std::move(loggerRoot)),
      scheduler_(scheduler),
      registry_(std::move(registry)),
      subscribeRetryMode_(subscribeRetryMode) {}

void BaseBrokerClient::Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) {
  messageListener_ = std::move(messageListener);
}

void BaseBrokerClient::SubscribeTopic(const std::string& topic,
                                      std::shared_ptr<IBrokerClientSubscribeTopicListener> listener) {
  logger_.Debug("SubscribeForTopic: %s", topic.c_str());
  if (subscribedTopics_.contains(topic)) {
    logger_.Debug("Topic %s already subscribed", topic.c_str());
    // Recorded as told, so that it hears of a later loss like the listeners before it.
    topicListeners_[topic][listener] = true;
    zarn::ListenerCaller<IBrokerClientSubscribeTopicListener> caller(registry_, std::move(listener));
    ScheduleNow(scheduler_, [caller, topic]() mutable {
      caller.CallListeners(&IBrokerClientSubscribeTopicListener::OnSubscriptionSuccess, topic);
    });
    return;
  }
  topicListeners_[topic][std::move(listener)] = false;
  if (pendingTopics_.contains(topic)) {
    logger_.Debug("Topic %s waiting for subscription", topic.c_str());
    return;
  }
  logger_.Debug("Topic %s not subscribed", topic.c_str());
  pendingTopics_.insert(topic);
  SendSubscribeTopicRequest(topic);
}

void BaseBrokerClient::SendSubscribeTopicRequest(const std::string& topic) {
  logger_.Info("Performing a subscribe topic request: topic=%s", topic.c_str());
  auto request = std::make_shared<zarn::ZarnPbRequestMessage>();
  request->SetSort(kBrokerSort);
  request->SetType(kSubscribeTopicRequestType);
  request->SetTimeout(kSubscribeTimeoutSeconds);
  request->SetRetryMode(subscribeRetryMode_);
  request->GetContent() = internals::SerializeSubscribeTopicRequest(topic);
  connection_->SendRequestMessage(
      request, std::make_shared<SubscribeTopicListener>(logger_.GetLoggerRoot(), weak_from_this(), topic));
}

// Listeners told before are not told again (a renewed subscription is no news to them).
void BaseBrokerClient::HandleSubscribed(const std::string& topic) {
  for (auto& [listener, told] : topicListeners_[topic]) {
    if (told) continue;
    told = true;
    zarn::ListenerCaller<IBrokerClientSubscribeTopicListener>(registry_, listener)
        .CallListeners(&IBrokerClientSubscribeTopicListener::OnSubscriptionSuccess, topic);
  }
  subscribedTopics_.insert(topic);
  pendingTopics_.erase(topic);
  renewingTopics_.erase(topic);
}

void BaseBrokerClient::HandleFailure(const std::string& topic) {
  logger_.Debug("Error occurred during subscribe topic request: topic=%s", topic.c_str());
  const auto listeners = std::move(topicListeners_[topic]);
  topicListeners_.erase(topic);
  pendingTopics_.erase(topic);
  renewingTopics_.erase(topic);
  for (const auto& [listener, told] : listeners) {
    zarn::ListenerCaller<IBrokerClientSubscribeTopicListener>(registry_, listener)
        .CallListeners(told ? &IBrokerClientSubscribeTopicListener::OnSubscriptionLost
                            : &IBrokerClientSubscribeTopicListener::OnSubscriptionFailure,
                       topic);
  }
}

void BaseBrokerClient::HandleBrokerMessage(const std::shared_ptr<const zarn::ZarnPbMessage>& message) {
  if (message->GetSort() != kBrokerSort || message->GetType() != kMessageFromTopicType) {
    logger_.Debug("Unexpected message received: message=%s", message->ToString().c_str());
    return;
  }
  const auto content = internals::ParseMessageFromTopic(message->GetContent());
  if (!content) {
    logger_.Error("Failed to parse message, message type: %d", static_cast<int>(message->GetType()));
    return;
  }
  logger_.Debug("Received message from topic %s", content->topic.c_str());
  // A topic renewed after a lost link is delivered while its renewal is on the way: the broker
  // counts it as subscribed and takes the acknowledgement as delivery.
  if (!subscribedTopics_.contains(content->topic) && !renewingTopics_.contains(content->topic)) {
    logger_.Warning("Topic %s not subscribed", content->topic.c_str());
    return;
  }
  zarn::ListenerCaller<IBrokerClientMessageListener>(registry_, messageListener_)
      .CallListeners(&IBrokerClientMessageListener::OnBrokerMessage, content->topic, message);
}

class SelfConnectingBrokerClient::BrokerZarnPbConnectionListener : public zarn::IZarnPbConnectionListener,
                                                                   public zarn::IZarnPbConnectionEstablishedListener {
public:
  BrokerZarnPbConnectionListener(std::shared_ptr<zarn::ILoggerRoot> root,
                                 std::weak_ptr<SelfConnectingBrokerClient> client)
      : logger_("BrokerZarnPbConnectionListener", std::move(root)), client_(std::move(client)) {}

  void OnConnectionClosed() override {
    logger_.Debug("OnConnectionClosed");
    auto client = client_.lock();
    if (!client) return;
    client->HandleDisconnect();
    if (client->connectionListener_) client->connectionListener_->OnConnectionClosed();
  }

  void OnConnectionEstablished() override {
    logger_.Debug("OnConnectionEstablished");
    auto client = client_.lock();
    if (client && client->establishedListener_) client->establishedListener_->OnConnectionEstablished();
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<SelfConnectingBrokerClient> client_;
};

// Every pushed message that carries an id is acknowledged, whatever became of it ("ack-n").
class SelfConnectingBrokerClient::BrokerMessageListener : public zarn::IZarnPbMessageListener {
public:
  BrokerMessageListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<SelfConnectingBrokerClient> client)
      : logger_("BrokerMessageListener", std::move(root)), client_(std::move(client)) {}

  void OnMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    auto client = client_.lock();
    if (!client) return;
    client->HandleBrokerMessage(message);
    if (message->GetMessageID() == 0 || !client->connection_) return;
    auto acknowledgement = std::make_shared<zarn::ZarnPbResponseMessage>();
    acknowledgement->SetSort(message->GetSort());
    acknowledgement->SetType(kMessageFromTopicType);
    acknowledgement->SetCode(zarn::ZarnPbResponseCode::OK);
    acknowledgement->SetReferenceMessageID(message->GetMessageID());
    client->connection_->SendResponseMessage(acknowledgement);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<SelfConnectingBrokerClient> client_;
};

SelfConnectingBrokerClient::SelfConnectingBrokerClient(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> factory,
    std::shared_ptr<zarn::GenericListenerRegistry> registry,
    std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener,
    std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> establishedListener,
    zarn::ZarnPbRequestHeader::RetryMode subscribeRetryMode)
    : BaseBrokerClient("SelfConnectingBrokerClient", std::move(loggerRoot), scheduler, std::move(registry),
                       subscribeRetryMode),
      factory_(std::move(factory)),
      connectionListener_(std::move(connectionListener)),
      establishedListener_(std::move(establishedListener)) {}

void SelfConnectingBrokerClient::Initialize(std::shared_ptr<IBrokerClientMessageListener> messageListener) {
  if (IsInitialized()) return;
  BaseBrokerClient::Initialize(std::move(messageListener));
  auto self = std::static_pointer_cast<SelfConnectingBrokerClient>(shared_from_this());
  auto listener = std::make_shared<BrokerZarnPbConnectionListener>(logger_.GetLoggerRoot(), self);
  connection_ = factory_->Create("Broker", CONNECTION_OPTIONS, listener, listener);
  connection_->Initialize(std::make_shared<BrokerMessageListener>(logger_.GetLoggerRoot(), self));
}

// The next connection resumes the subscriptions: sending the first request opens it.
void SelfConnectingBrokerClient::HandleDisconnect() {
  for (const std::string& topic : subscribedTopics_) {
    pendingTopics_.insert(topic);
    renewingTopics_.insert(topic);
    auto self = shared_from_this();
    ScheduleNow(scheduler_, [self, topic] { self->SendSubscribeTopicRequest(topic); });
  }
  subscribedTopics_.clear();
}

}  // namespace tavrel::common
