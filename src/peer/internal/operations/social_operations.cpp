#include "peer/internal/operations/social_operations.h"

#include "peer/peer_context.h"
#include "peer/zarn_utils/error.h"

namespace tavrel::peer {

namespace {

zarn_1_92_2::Time LookBackFrom(const zarn_1_92_2::Time& publishDate) {
  if (publishDate.GetMicroseconds() < RetrieveChatRoomMessagesOperation::LOOK_BACK_MICROSECONDS) {
    throw zarn_1_92_2::RuntimeError("Minuend has to be greater or equal to subtrahend");
  }
  return zarn_1_92_2::Time(publishDate.GetMicroseconds() - RetrieveChatRoomMessagesOperation::LOOK_BACK_MICROSECONDS);
}

}  // namespace

// The users and chat services' downloads are not part of this library yet: each operation
// reports that it could not do its work.

RequestFriendListOperation::RequestFriendListOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                       PeerContext* peerContext)
    : InternalOperation("RequestFriendListOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION) {}

void RequestFriendListOperation::Run() { Fail(); }

void RequestFriendListOperation::OnFailed() { GetLogger().Error("Failed to retrieve list of friends"); }

FriendInvitationReceivedOperation::FriendInvitationReceivedOperation(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext, const common_1_92_2::UserID& user,
    const zarn_1_92_2::Time& sendTime)
    : InternalOperation("FriendInvitationReceivedOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION),
      user_(user),
      sendTime_(sendTime) {}

void FriendInvitationReceivedOperation::Run() { Fail(); }

void FriendInvitationReceivedOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

GameInvitationReceivedOperation::GameInvitationReceivedOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                                 PeerContext* peerContext,
                                                                 const common_1_92_2::UserID& sender,
                                                                 std::string connectionString)
    : InternalOperation("GameInvitationReceivedOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION),
      sender_(sender),
      connectionString_(std::move(connectionString)) {}

void GameInvitationReceivedOperation::Run() { Fail(); }

void GameInvitationReceivedOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

RetrieveChatRoomMessagesOperation::RetrieveChatRoomMessagesOperation(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext, const ChatRoomID& room,
    const ChatMessageID& message, const zarn_1_92_2::Time& publishDate)
    : InternalOperation("RetrieveChatRoomMessagesOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION),
      room_(room),
      message_(message),
      lookBackStart_(LookBackFrom(publishDate)) {}

void RetrieveChatRoomMessagesOperation::Run() {
  const ChatMessageID last = GetPeerContext()->GetLastReceivedChatMessageID(room_);
  if (last.IsValid() && !(last.GetValue() < message_.GetValue())) {
    Finish();
    return;
  }
  Fail();
}

void RetrieveChatRoomMessagesOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

}  // namespace tavrel::peer
