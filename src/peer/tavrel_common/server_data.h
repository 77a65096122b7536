#pragma once
// A multiplayer server that hosts lobbies, as the multiplayer web service lists it and the
// peer configuration's "fixed_multiplayer_server_list" names it: {"id": "…", "address":
// "host:port", "load": 0..100, "connectivity_mode": "RakNet.AES256", "public_key": "<URL-safe
// Base64>"}; the key is required unless the mode is "RakNet.default".
//
//   std::vector<tavrel::common_1_92_2::ServerData> servers;
//   if (!tavrel::common_1_92_2::ServersJsonConverter::Convert(items, servers)) {
//     logger.Warning("%s", items.GetErrorMessage().c_str());   // servers keeps those before the bad one
//   }

#include <cstdint>
#include <string>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/enum_converters.h"

namespace zarn {
class JsonObject;
class JsonArray;
}  // namespace zarn

namespace tavrel::common_1_92_2 {

struct ServerData {
  // Also the server's RakNet GUID.
  MultiplayerServerID id;
  NetworkAddress address;
  std::uint8_t load = 0;
  ConnectivityMode connectivityMode = ConnectivityMode::RAKNET_DEFAULT;
  // Raw bytes.
  std::string publicKey;

  // "(id=%s, address=%s, load=%u, connectivityMode=%s, publicKeyLength=%u)".
  std::string ToString() const;
  bool operator==(const ServerData& other) const;
};

class ServerJsonConverter {
public:
  // Stops at the first bad member, keeping the fields read before it.
  static bool Convert(zarn::JsonObject json, ServerData& server);
  // Writes every member the reader needs, "id" included, so a written record reads back; false
  // for a mode without a text form.
  static bool Convert(const ServerData& server, zarn::JsonObject& json);
};

class ServersJsonConverter {
public:
  // Appends each record as it is read; stops at the first bad one.
  static bool Convert(zarn::JsonArray json, std::vector<ServerData>& servers);
};

}  // namespace tavrel::common_1_92_2
