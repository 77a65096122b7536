#pragma once
// The peer's session on its connection to the communication service: five handlers of what the
// service pushes unasked, each turned into an internal operation or a call of internal
// listeners, never answered.
//
//   sort 1 type 39  sign-in state of the desktop client: a refresh token starts a sign-in
//                   (sort 0); none calls every auth-lost listener (type 33) at once
//   sort 1 type 58  the overlay's initialisation state (sort 8)
//   sort 6 type 1   the overlay shown or hidden (sort 8)
//   sort 6 type 3   the user asked to join a game (sort 6); ignored when meant for another client id
//   sort 6 type 5   the user sent game invitations (sort 8)
//
//   auto session = std::make_shared<CommunicationServiceZarnPbSession>(loggerRoot, connection, peerContext);
//   connection->Initialize(session->CreateMessageListener());
//
// Content that does not parse is logged as "Failed to parse <type name>" and dropped.

#include <memory>

#include "peer/tavrel_common/zarn_pb_session.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"

namespace tavrel::peer {

class PeerContext;

class CommunicationServiceZarnPbSession : public common_1_92_2::BaseZarnPbSession {
public:
  CommunicationServiceZarnPbSession(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                    std::shared_ptr<zarn_1_92_2::IZarnPbConnection> connection,
                                    PeerContext* peerContext);
  ~CommunicationServiceZarnPbSession() override;
};

// The handlers' common part: the peer context and the parse of the content.
class CommunicationServiceNotificationHandler : public common_1_92_2::BaseZarnPbMessageHandler {
public:
  CommunicationServiceNotificationHandler(const std::string& name, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                          PeerContext* peerContext)
      : BaseZarnPbMessageHandler(name, std::move(loggerRoot)), peerContext_(peerContext) {}

protected:
  PeerContext* GetPeerContext() const { return peerContext_; }
  const zarn::ContextLogger& GetLogger() const { return logger_; }

private:
  PeerContext* peerContext_;
};

class AuthStateChangeNotificationHandler : public CommunicationServiceNotificationHandler {
public:
  AuthStateChangeNotificationHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
      : CommunicationServiceNotificationHandler("AuthStateChangeNotificationHandler", std::move(loggerRoot),
                                                peerContext) {}
  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override;
  std::uint32_t GetMessageSort() const override { return 1; }
  std::uint32_t GetMessageType() const override { return 39; }
};

class OverlayStateChangeNotificationHandler : public CommunicationServiceNotificationHandler {
public:
  OverlayStateChangeNotificationHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
      : CommunicationServiceNotificationHandler("OverlayStateChangeNotificationHandler", std::move(loggerRoot),
                                                peerContext) {}
  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override;
  std::uint32_t GetMessageSort() const override { return 1; }
  std::uint32_t GetMessageType() const override { return 58; }
};

class OverlayVisibilityChangeNotificationHandler : public CommunicationServiceNotificationHandler {
public:
  OverlayVisibilityChangeNotificationHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                             PeerContext* peerContext)
      : CommunicationServiceNotificationHandler("OverlayVisibilityChangeNotificationHandler", std::move(loggerRoot),
                                                peerContext) {}
  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override;
  std::uint32_t GetMessageSort() const override { return 6; }
  std::uint32_t GetMessageType() const override { return 1; }
};

class GameJoinRequestedMessageHandler : public CommunicationServiceNotificationHandler {
public:
  GameJoinRequestedMessageHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
      : CommunicationServiceNotificationHandler("GameJoinRequestedMessageHandler", std::move(loggerRoot), peerContext) {
  }
  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override;
  std::uint32_t GetMessageSort() const override { return 6; }
  std::uint32_t GetMessageType() const override { return 3; }
};

class GameInviteSentNotificationHandler : public CommunicationServiceNotificationHandler {
public:
  GameInviteSentNotificationHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
      : CommunicationServiceNotificationHandler("GameInviteSentNotificationHandler", std::move(loggerRoot),
                                                peerContext) {}
  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override;
  std::uint32_t GetMessageSort() const override { return 6; }
  std::uint32_t GetMessageType() const override { return 5; }
};

}  // namespace tavrel::peer
