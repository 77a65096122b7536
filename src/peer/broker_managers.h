#pragma once
// Broker managers sit on one broker client: they subscribe topics, retry every subscription that
// fails or is lost (after 1, 2, 4 ... s, then every 60 s, while the manager lives) and turn the
// topic messages the client delivers into facade events and internal operations.
// `DirectBrokerManager`, over the peer's own broker link, subscribes the topics it is asked
// for, hands every topic message to the game as a notification and watches "__session" for
// sessions of the same game started elsewhere.
//
//   auto manager = std::make_shared<DirectBrokerManager>(peerContext, selfConnectingBrokerClient);
//   manager->Initialize();                  // the client delivers topic messages from now on
//   manager->SubscribeTopic("__session");
//
// A manager must be owned by a shared pointer before `Initialize` or a subscription.
// Everything runs on the internal thread; retries run on the application's scheduler.

#include <cstdint>
#include <memory>
#include <string>

#include "peer/tavrel_common/broker_client.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::protocols::webbroker_service {
class MessageFromTopic;
}

namespace tavrel::peer {

class PeerContext;

class BaseBrokerManager : public std::enable_shared_from_this<BaseBrokerManager> {
public:
  class SubscriptionListener;
  class MessageListener;

  static constexpr std::uint32_t FIRST_RETRY_DELAY_SECONDS = 1;
  static constexpr std::uint32_t MAX_RETRY_DELAY_SECONDS = 60;

  BaseBrokerManager(const std::string& loggerName, PeerContext* peerContext,
                    std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient);
  virtual ~BaseBrokerManager() = default;

  virtual void Initialize();
  virtual bool IsInitialized() const;
  virtual void HandleMessage(const tavrel::protocols::webbroker_service::MessageFromTopic& message) = 0;

  void InnerSubsribeTopic(const std::string& topic);

protected:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient_;
};

class IDirectBrokerManager {
public:
  virtual ~IDirectBrokerManager() = default;
  virtual void SubscribeTopic(const std::string& topic) = 0;
};

class DirectBrokerManager : public BaseBrokerManager, public IDirectBrokerManager {
public:
  DirectBrokerManager(PeerContext* peerContext, std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient);

  void HandleMessage(const tavrel::protocols::webbroker_service::MessageFromTopic& message) override;
  void SubscribeTopic(const std::string& topic) override;
  void HandleSessionMessage(const tavrel::protocols::webbroker_service::MessageFromTopic& message);
};

}  // namespace tavrel::peer
