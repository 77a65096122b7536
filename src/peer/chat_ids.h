#pragma once
// Identifiers of the chat service: rooms and messages, 64-bit, 0 meaning none.

#include "peer/zarn_utils/simple_id.h"

namespace tavrel::peer {

struct ChatRoomIDTag {};
struct ChatMessageIDTag {};
using ChatRoomID = zarn_1_92_2::SimpleID<ChatRoomIDTag>;
using ChatMessageID = zarn_1_92_2::SimpleID<ChatMessageIDTag>;

}  // namespace tavrel::peer
