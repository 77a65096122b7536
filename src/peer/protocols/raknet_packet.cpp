#include "peer/protocols/raknet_packet.h"

#include <google/protobuf/message_lite.h>

namespace tavrel::common::protocols {

std::string MakeRakNetPacket(std::uint8_t protocol, std::uint32_t type, const google::protobuf::MessageLite& message) {
  if (!message.IsInitialized() || type > 0xFF) return {};
  std::string packet{static_cast<char>(protocol), static_cast<char>(type)};
  if (!message.AppendToString(&packet)) return {};
  return packet;
}

bool IsRakNetPacketOf(const std::uint8_t* data, std::size_t size, std::uint8_t protocol, std::uint32_t type) {
  return size >= 2 && data[0] == protocol && data[1] == type;
}

bool ParseRakNetPacket(const std::uint8_t* data, std::size_t size, google::protobuf::MessageLite& message) {
  if (size < 2) return false;
  return message.ParseFromArray(data + 2, static_cast<int>(size - 2));
}

}  // namespace tavrel::common::protocols
