#pragma once
// Internal operations that broker notifications start: refresh the friend list, take a friend
// invitation or a game invitation, and fetch a chat room's new messages. Each needs the users
// or chat service clients; without them it only logs that it could not do its work.
//
//   runner->AddOperation(std::make_shared<RequestFriendListOperation>(root, context), false);
//
// A chat retrieval looks back 5 s before the message's publish date; building one for an
// earlier date throws zarn_1_92_2::RuntimeError.

#include <memory>
#include <string>

#include "peer/chat_ids.h"
#include "peer/internal/internal_operation.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::peer {

class RequestFriendListOperation : public InternalOperation {
public:
  RequestFriendListOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

protected:
  void Run() override;
  void OnFailed() override;
};

class FriendInvitationReceivedOperation : public InternalOperation {
public:
  FriendInvitationReceivedOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                    const common_1_92_2::UserID& user, const zarn_1_92_2::Time& sendTime);
  const common_1_92_2::UserID& GetUserID() const { return user_; }
  const zarn_1_92_2::Time& GetSendTime() const { return sendTime_; }

protected:
  void Run() override;
  void OnFailed() override;

private:
  common_1_92_2::UserID user_;
  zarn_1_92_2::Time sendTime_;
};

class GameInvitationReceivedOperation : public InternalOperation {
public:
  GameInvitationReceivedOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                  const common_1_92_2::UserID& sender, std::string connectionString);
  const common_1_92_2::UserID& GetSenderID() const { return sender_; }
  const std::string& GetConnectionString() const { return connectionString_; }

protected:
  void Run() override;
  void OnFailed() override;

private:
  common_1_92_2::UserID sender_;
  std::string connectionString_;
};

class RetrieveChatRoomMessagesOperation : public InternalOperation {
public:
  static constexpr std::uint64_t LOOK_BACK_MICROSECONDS = 5ULL * 1000 * 1000;

  // The form for new messages.
  RetrieveChatRoomMessagesOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                    const ChatRoomID& room, const ChatMessageID& message,
                                    const zarn_1_92_2::Time& publishDate);
  const ChatRoomID& GetRoomID() const { return room_; }
  const ChatMessageID& GetMessageID() const { return message_; }
  const zarn_1_92_2::Time& GetLookBackStart() const { return lookBackStart_; }

protected:
  void Run() override;
  void OnFailed() override;

private:
  ChatRoomID room_;
  ChatMessageID message_;
  zarn_1_92_2::Time lookBackStart_;
};

}  // namespace tavrel::peer
