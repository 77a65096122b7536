#include "peer/tavrel_common/server_data.h"

#include <gtest/gtest.h>

#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {
namespace {

// "AQID" is the key 01 02 03.
std::string Record(const std::string& load, const std::string& mode, const std::string& key) {
  std::string text =
      R"({"address": "10.0.0.5:6001", "id": "17", "load": )" + load + R"(, "connectivity_mode": ")" + mode + "\"";
  if (!key.empty()) text += R"(, "public_key": )" + key;
  return text + "}";
}

zarn_1_92_2::JsonObject ServerObject(const std::string& text) {
  zarn_1_92_2::JsonObject object;
  EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
  return object;
}

TEST(ServerDataTest, RecordsAreReadByTheirRules) {
  struct Case {
    std::string json;
    bool accepted;
  };
  const Case cases[] = {
      {Record("100", "RakNet.default", ""), true},
      {Record("101", "RakNet.default", ""), false},
      {Record("-1", "RakNet.default", ""), false},
      {Record("0", "RakNet.default", "null"), true},
      {Record("0", "RakNet.AES256", ""), false},
      {Record("0", "RakNet.AES256", "null"), false},
      {Record("0", "RakNet.AES256", "\"AQID\""), true},
      {Record("0", "RakNet.default", "\"\""), false},
      {Record("0", "RakNet.AES256", "\"\""), false},
      {Record("0", "RakNet.AES256", "\"A*\""), false},
      {Record("0", "raknet.default", ""), false},
      {R"({"address": "10.0.0.5:6001", "id": 17, "load": 0, "connectivity_mode": "RakNet.default"})", false},
      {R"({"address": "10.0.0.5", "id": "17", "load": 0, "connectivity_mode": "RakNet.default"})", false},
  };
  for (const Case& c : cases) {
    ServerData server;
    EXPECT_EQ(ServerJsonConverter::Convert(ServerObject(c.json), server), c.accepted) << c.json;
  }

  ServerData secure;
  ASSERT_TRUE(ServerJsonConverter::Convert(ServerObject(Record("42", "RakNet.AES256", "\"AQID\"")), secure));
  EXPECT_EQ(secure.ToString(),
            "(id=17, address=10.0.0.5:6001, load=42, connectivityMode=RakNet.AES256, publicKeyLength=3)");
}

TEST(ServerDataTest, WrittenRecordsReadBack) {
  ServerData server;
  server.id = MultiplayerServerID(18446744073709551000u);
  server.address = NetworkAddress("192.0.2.9", 7000);
  server.load = 55;
  server.connectivityMode = ConnectivityMode::RAKNET_AES256;
  server.publicKey = std::string("\x00\xff\x10", 3);
  zarn_1_92_2::JsonObject json;
  ASSERT_TRUE(ServerJsonConverter::Convert(server, json));
  ServerData back;
  ASSERT_TRUE(ServerJsonConverter::Convert(json, back)) << json.ToString();
  EXPECT_EQ(back, server);

  ServerData otherKey = server;
  otherKey.publicKey = "x";
  EXPECT_FALSE(otherKey == server);

  ServerData badMode;
  badMode.connectivityMode = static_cast<ConnectivityMode>(7);
  zarn_1_92_2::JsonObject partial;
  EXPECT_FALSE(ServerJsonConverter::Convert(badMode, partial));
  EXPECT_EQ(badMode.ToString(),
            "(id=18446744073709551615, address=:0, load=0, connectivityMode=unknown, publicKeyLength=0)");
  EXPECT_EQ(ServerData().ToString(),
            "(id=18446744073709551615, address=:0, load=0, connectivityMode=RakNet.default, publicKeyLength=0)");
}

TEST(ServerDataTest, ListsKeepTheRecordsBeforeABadOne) {
  zarn_1_92_2::JsonArray list;
  ASSERT_TRUE(zarn_1_92_2::JsonArray::Parse("[" + Record("1", "RakNet.default", "") + "," +
                                                Record("101", "RakNet.default", "") + "," +
                                                Record("3", "RakNet.default", "") + "]",
                                            list));
  std::vector<ServerData> servers;
  EXPECT_FALSE(ServersJsonConverter::Convert(list, servers));
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].load, 1);

  zarn_1_92_2::JsonArray strings;
  ASSERT_TRUE(zarn_1_92_2::JsonArray::Parse(R"(["x"])", strings));
  EXPECT_FALSE(ServersJsonConverter::Convert(strings, servers));
  EXPECT_EQ(strings.GetErrorMessage(),
            "Failed to read item at index 0 as type=JsonObject; itemType=string, itemValue=x");
}

}  // namespace
}  // namespace tavrel::common_1_92_2
