#pragma once
// The broker manager on the road the communication service relays: over a session broker
// client it subscribes "friends", "presence" and "chat" (each retried on its own) and turns
// their JSON messages ({"key": ..., "data": {...}}) into internal operations (friend-list
// refresh, friend or game invitation, new chat messages) and facade events (friend added, rich
// presence updated or removed). A message that does not read is dropped with a warning.
//
//   auto manager = std::make_shared<CommunicationServiceBrokerManager>(peerContext, sessionBrokerClient);
//   manager->Initialize();

#include <memory>
#include <string>

#include "peer/broker_managers.h"

namespace zarn {
class JsonObject;
}

namespace tavrel::peer {

class CommunicationServiceBrokerManager : public BaseBrokerManager {
public:
  CommunicationServiceBrokerManager(PeerContext* peerContext,
                                    std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient);

  void Initialize() override;
  void HandleMessage(const tavrel::protocols::webbroker_service::MessageFromTopic& message) override;
  virtual void HandleMessageFromFriendsTopic(const tavrel::protocols::webbroker_service::MessageFromTopic& message);
  virtual void HandleMessageFromPresenceTopic(const tavrel::protocols::webbroker_service::MessageFromTopic& message);
  virtual void HandleMessageFromChatTopic(const tavrel::protocols::webbroker_service::MessageFromTopic& message);

  void HandleGameInvitation(zarn::JsonObject& data) const;
  void HandleChatMessage(zarn::JsonObject& data) const;

private:
  // Both required; a warning with the read error otherwise.
  bool ReadKeyAndData(const std::string& content, std::string& key, zarn::JsonObject& data) const;
  void AddOperation(std::shared_ptr<class InternalOperation> operation) const;
};

}  // namespace tavrel::peer
