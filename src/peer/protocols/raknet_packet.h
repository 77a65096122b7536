#pragma once
// The RakNet framing of the lobby protocols: byte 0 names the protocol (135 peer-to-server,
// 136 peer-to-peer, 137 connection keep-alive), byte 1 is the package's message type, and the
// serialised message fills the rest of the packet, without a length.
//
//   std::string packet = tavrel::common::protocols::MakeRakNetPacket(
//       tavrel::common::protocols::PEER_TO_SERVER_PROTOCOL, peer_to_server::JOIN_LOBBY_REQUEST, request);
//   peer_to_server::JoinLobbyResponse response;
//   if (tavrel::common::protocols::IsRakNetPacketOf(data, size, PEER_TO_SERVER_PROTOCOL,
//   peer_to_server::JOIN_LOBBY_RESPONSE)
//       && !tavrel::common::protocols::ParseRakNetPacket(data, size, response)) { /* damaged: drop and log */ }
//
// A message missing a required field is neither written nor read: `MakeRakNetPacket` gives an
// empty text for it and `ParseRakNetPacket` false.

#include <cstddef>
#include <cstdint>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace tavrel::common::protocols {

inline constexpr std::uint8_t PEER_TO_SERVER_PROTOCOL = 135;
inline constexpr std::uint8_t PEER_TO_PEER_PROTOCOL = 136;
inline constexpr std::uint8_t CONNECTION_PROTOCOL = 137;

// The two routing bytes and the message; empty when the message is not complete.
std::string MakeRakNetPacket(std::uint8_t protocol, std::uint32_t type, const google::protobuf::MessageLite& message);

// At least two bytes, of this protocol and this type.
bool IsRakNetPacketOf(const std::uint8_t* data, std::size_t size, std::uint8_t protocol, std::uint32_t type);

// Parses what follows the routing bytes; false for a packet of fewer than two bytes or a
// message that does not parse.
bool ParseRakNetPacket(const std::uint8_t* data, std::size_t size, google::protobuf::MessageLite& message);

}  // namespace tavrel::common::protocols
