#pragma once
// A chat message for a room of another platform, sent by that platform's integration.
//
//   publisher.publishAction<ExternalChatMessageRequestAction>(RoomId("steam"_platform, "7656"), "hello");

#include <string>

#include "communication/visited_action.h"
#include "fundamentals/supported_platform.h"

namespace tavrel::external_platforms_fundamentals {

// A chat room on another platform; for a direct message the room is the recipient's user id.
struct RoomId {
  RoomId(fundamentals::SupportedPlatform platform, std::string room)
      : platform(std::move(platform)), room(std::move(room)) {}

  fundamentals::SupportedPlatform platform;
  std::string room;

  friend bool operator==(const RoomId&, const RoomId&) = default;
};

class ExternalChatMessageRequestAction final : public communication::VisitedAction<ExternalChatMessageRequestAction> {
public:
  ExternalChatMessageRequestAction(RoomId roomId, std::string content)
      : roomId_(std::move(roomId)), content_(std::move(content)) {}
  const RoomId& roomId() const { return roomId_; }
  const std::string& content() const { return content_; }

private:
  RoomId roomId_;
  std::string content_;
};

}  // namespace tavrel::external_platforms_fundamentals
