#include "peer/tavrel_common/server_data.h"

#include <json/value.h>

#include <optional>

#include "peer/zarn_utils/encoding/encoding.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::common_1_92_2 {

namespace {

constexpr std::uint32_t kHighestServerLoad = 100;

}  // namespace

std::string ServerData::ToString() const {
  std::string mode;
  if (!ConnectivityModeConverter::SerializeConnectivityMode(connectivityMode, mode)) mode = "unknown";
  return zarn_1_92_2::String::Format("(id=%s, address=%s, load=%u, connectivityMode=%s, publicKeyLength=%zu)",
                                     id.ToString().c_str(), address.ToString().c_str(), static_cast<unsigned>(load),
                                     mode.c_str(), publicKey.size());
}

bool ServerData::operator==(const ServerData& other) const {
  return static_cast<std::uint64_t>(id) == static_cast<std::uint64_t>(other.id) &&
         address.ToString() == other.address.ToString() && load == other.load &&
         connectivityMode == other.connectivityMode && publicKey == other.publicKey;
}

bool ServerJsonConverter::Convert(zarn::JsonObject json, ServerData& server) {
  if (!json.Get("address", server.address, &NetworkAddress::Parse, true) ||
      !json.Get("id", server.id, &MultiplayerServerID::Parse, true)) {
    return false;
  }
  std::uint32_t load = 0;
  if (!json.Get("load", load, true) || load > kHighestServerLoad) return false;
  server.load = static_cast<std::uint8_t>(load);

  std::string modeText;
  if (!json.Get("connectivity_mode", modeText, true) ||
      !ConnectivityModeConverter::ParseConnectivityMode(modeText, server.connectivityMode)) {
    return false;
  }

  std::optional<std::string> keyText;
  if (!json.Get("public_key", keyText, server.connectivityMode != ConnectivityMode::RAKNET_DEFAULT)) return false;
  if (!keyText) return true;
  std::string key;
  if (!zarn_1_92_2::UrlSafeBase64Encoder::Decode(*keyText, key) || key.empty()) return false;
  server.publicKey = key;
  return true;
}

bool ServerJsonConverter::Convert(const ServerData& server, zarn::JsonObject& json) {
  Json::Value& object = json.GetRawValue();
  object["address"] = server.address.ToString();
  object["id"] = server.id.ToString();
  object["load"] = server.load;
  std::string mode;
  if (!ConnectivityModeConverter::SerializeConnectivityMode(server.connectivityMode, mode)) return false;
  object["connectivity_mode"] = mode;
  if (!server.publicKey.empty()) object["public_key"] = zarn_1_92_2::UrlSafeBase64Encoder::Encode(server.publicKey);
  return true;
}

bool ServersJsonConverter::Convert(zarn::JsonArray json, std::vector<ServerData>& servers) {
  for (std::uint32_t index = 0; index < json.GetLength(); ++index) {
    zarn::JsonObject item;
    ServerData server;
    if (!json.Get(index, item) || !ServerJsonConverter::Convert(item, server)) return false;
    servers.push_back(server);
  }
  return true;
}

}  // namespace tavrel::common_1_92_2
