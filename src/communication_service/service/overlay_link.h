#pragma once
// The service's side of a game's link with the in-game overlay over the overlay pipes: the
// overlay's session with its handlers (access token, initialisation notice), the sender of
// service-to-overlay messages, and the two-way forwarder that relays one sort between two
// sessions.
//
//   auto session = std::make_shared<OverlayZarnPbSession>(root, connection, userClient, brokerProxy, game);
//   connection->Initialize(session->CreateMessageListener());
//   OverlayClient(root, connection).SendAchievementUnlocked(achievement);
//   TwoWaySelfRegisteringForwader sort6(root, 6, overlay, "Overlay(4242)", peer, "Peer");
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/base_zarn_pb_session.h"

namespace google::protobuf {
class MessageLite;
}

namespace zarn {
class IUserAuthenticatedClient;
}

namespace tavrel::common {
class UserAchievement;
}

namespace tavrel::communication_service {

class BrokerProxy;
class GameSession;

class OverlayZarnPbSession : public common::BaseZarnPbSession {
public:
  OverlayZarnPbSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                       std::shared_ptr<zarn::IZarnPbConnection> connection,
                       std::shared_ptr<zarn::IUserAuthenticatedClient> userClient,
                       std::shared_ptr<BrokerProxy> brokerProxy, std::weak_ptr<GameSession> gameSession);
  ~OverlayZarnPbSession() override;

  std::shared_ptr<GameSession> GetGameSession() const { return gameSession_.lock(); }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<GameSession> gameSession_;
};

class IOverlayClient {
public:
  virtual ~IOverlayClient() = default;
  virtual void SendAchievementUnlocked(const common::UserAchievement& achievement) = 0;
  virtual void SendShutdown() = 0;
};

class OverlayClient : public IOverlayClient {
public:
  OverlayClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IZarnPbConnection> connection);

  // The unlock time goes as whole seconds, the low 32 bits of them.
  void SendAchievementUnlocked(const common::UserAchievement& achievement) override;
  void SendShutdown() override;
  void SendMessage(std::uint32_t type, const google::protobuf::MessageLite* content);

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
};

// Each distinct access token is handed out once: asked again without a new one in sight, the
// handler starts a refresh (one at a time) and answers 503 with retry-after 1.
class OverlayAccessTokenRequestHandler : public common::SubprotocolZarnPbMessageHandler<OverlayZarnPbSession, 3> {
public:
  OverlayAccessTokenRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, OverlayZarnPbSession* session,
                                   std::shared_ptr<zarn::IUserAuthenticatedClient> userClient);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;

private:
  std::shared_ptr<zarn::IUserAuthenticatedClient> userClient_;
  std::string lastAccessToken_;
};

class OverlayInitializationNotificationHandler
    : public common::SubprotocolZarnPbMessageHandler<OverlayZarnPbSession, 3> {
public:
  OverlayInitializationNotificationHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           OverlayZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class TwoWaySelfRegisteringForwader {
public:
  TwoWaySelfRegisteringForwader(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot, std::uint32_t sort,
                                const std::shared_ptr<common::BaseZarnPbSession>& sessionA, const std::string& nameA,
                                const std::shared_ptr<common::BaseZarnPbSession>& sessionB, const std::string& nameB);
  ~TwoWaySelfRegisteringForwader();
  TwoWaySelfRegisteringForwader(const TwoWaySelfRegisteringForwader&) = delete;
  TwoWaySelfRegisteringForwader& operator=(const TwoWaySelfRegisteringForwader&) = delete;

private:
  std::weak_ptr<common::BaseZarnPbSession> sessionA_;
  std::weak_ptr<common::BaseZarnPbSession> sessionB_;
  std::shared_ptr<common::ForwardingZarnPbSortHandler> fromA_;
  std::shared_ptr<common::ForwardingZarnPbSortHandler> fromB_;
};

}  // namespace tavrel::communication_service
