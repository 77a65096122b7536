// The two overlay packages: field numbers and wire types as protoc's raw decoder reads them,
// required fields, aliases of the peer package's message types, packed and unknown fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocols/overlay_for_peer.pb.h"
#include "protocols/overlay_for_service.pb.h"
#include "protocols/tests/decode_raw.h"

namespace {

namespace ofs = tavrel::protocols::overlay_for_service;
namespace ofp = tavrel::protocols::overlay_for_peer;
using tavrel::protocols::testing::decodeRaw;
using tavrel::protocols::testing::fromHex;
using tavrel::protocols::testing::toHex;

struct OverlaySchemaCase {
  std::string expectedTypeName;
  std::string typeName;
  std::string bytes;
  std::string decoded;
};

template <class M>
OverlaySchemaCase overlaySchema(std::string typeName, std::function<void(M&)> fill, std::string decoded) {
  M message;
  fill(message);
  EXPECT_TRUE(message.IsInitialized()) << typeName;
  return {std::move(typeName), message.GetTypeName(), message.SerializeAsString(), std::move(decoded)};
}

void fillAchievement(ofs::NotifyAchievementUnlocked& m) {
  m.set_achievement_id(9);
  m.set_key("k");
  m.set_name("n");
  m.set_description("d");
  m.set_image_url_locked("l");
  m.set_image_url_unlocked("u");
  m.set_visible_while_locked(true);
  m.set_unlock_time(1700000000);
}

TEST(OverlaySchema, EveryMessageHasItsNameAndFieldNumbersAsProtocDecodesThem) {
  const std::string s = "tavrel.protocols.overlay_for_service.";
  const std::string p = "tavrel.protocols.overlay_for_peer.";
  const std::vector<OverlaySchemaCase> cases = {
      overlaySchema<ofs::AccessTokenResponse>(
          s + "AccessTokenResponse", [](auto& m) { m.set_access_token("t"); }, "1: \"t\"\n"),
      overlaySchema<ofs::NotifyAchievementUnlocked>(s + "NotifyAchievementUnlocked", fillAchievement,
                                                    "1: 0x0000000000000009\n2: \"k\"\n3: \"n\"\n4: \"d\"\n5: \"l\"\n"
                                                    "6: \"u\"\n7: 1\n8: 0x000000006553f100\n"),
      overlaySchema<ofs::OverlayInitializationNotification>(
          s + "OverlayInitializationNotification", [](auto& m) { m.set_initialized_successfully(true); }, "1: 1\n"),
      overlaySchema<ofp::StateChangeNotification>(
          p + "StateChangeNotification", [](auto& m) { m.set_active(true); }, "1: 1\n"),
      overlaySchema<ofp::VisibilityChangeNotification>(
          p + "VisibilityChangeNotification", [](auto& m) { m.set_visible(true); }, "1: 1\n"),
      overlaySchema<ofp::ShowInvitationDialog>(
          p + "ShowInvitationDialog", [](auto& m) { m.set_connection_string("c"); }, "1: \"c\"\n"),
      overlaySchema<ofp::ShowWebPage>(
          p + "ShowWebPage", [](auto& m) { m.set_url("u"); }, "1: \"u\"\n"),
      overlaySchema<ofp::GameJoinRequestNotification>(
          p + "GameJoinRequestNotification",
          [](auto& m) {
            m.set_inviter_id(0x0200000000000007);
            m.set_connection_string("c");
            m.set_client_id("g");
          },
          "1: 0x0200000000000007\n2: \"c\"\n3: \"g\"\n"),
      overlaySchema<ofp::GameInviteSentNotification>(
          p + "GameInviteSentNotification",
          [](auto& m) {
            m.add_receiver_ids(1);
            m.add_receiver_ids(2);
            m.set_connection_string("c");
          },
          "1: 0x0000000000000001\n1: 0x0000000000000002\n2: \"c\"\n"),
      overlaySchema<ofp::DisablePopups>(
          p + "DisablePopups", [](auto& m) { m.add_disabled_popups("a"); }, "1: \"a\"\n"),
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.expectedTypeName);
    EXPECT_EQ(example.expectedTypeName, example.typeName);
    const auto decoded = decodeRaw(example.bytes);
    EXPECT_EQ(0, decoded.exitCode);
    EXPECT_EQ(example.decoded, decoded.output);
  }
}

TEST(OverlaySchema, EnumerationsKeepTheirPrimaryNamesAndAliases) {
  EXPECT_EQ("STATE_CHANGE_NOTIFICATION", ofp::MessageType_Name(static_cast<ofp::MessageType>(1)));
  EXPECT_EQ("OVERLAY_INITIALIZED_NOTIFICATION", ofp::MessageType_Name(static_cast<ofp::MessageType>(6)));
  struct Parsed {
    const char* name;
    int number;
  };
  for (const Parsed& c : {Parsed{"VISIBILITY_CHANGE_NOTIFICATION", 1}, Parsed{"STATE_CHANGE_NOTIFICATION", 1},
                          Parsed{"DISABLE_POPUPS", 6}, Parsed{"OVERLAY_INITIALIZED_NOTIFICATION", 6},
                          Parsed{"GAME_JOIN_REQUEST_NOTIFICATION", 3}}) {
    ofp::MessageType type{};
    ASSERT_TRUE(ofp::MessageType_Parse(c.name, &type)) << c.name;
    EXPECT_EQ(c.number, type) << c.name;
  }
  ofp::MessageType peerType{};
  EXPECT_FALSE(ofp::MessageType_Parse("disable_popups", &peerType));
  ofs::MessageType serviceType{};
  ASSERT_TRUE(ofs::MessageType_Parse("OVERLAY_INITIALIZATION_NOTIFICATION", &serviceType));
  EXPECT_EQ(5, serviceType);
  EXPECT_TRUE(ofp::MessageType_IsValid(6));
  EXPECT_FALSE(ofp::MessageType_IsValid(7));
  EXPECT_TRUE(ofs::MessageType_IsValid(5));
  EXPECT_FALSE(ofs::MessageType_IsValid(6));
  EXPECT_TRUE(ofs::MessageSort_IsValid(3));
  EXPECT_FALSE(ofs::MessageSort_IsValid(6));
  EXPECT_TRUE(ofp::MessageSort_IsValid(6));
  EXPECT_FALSE(ofp::MessageSort_IsValid(3));
  EXPECT_EQ("MESSAGE_SORT", ofp::MessageSort_Name(ofp::MESSAGE_SORT));
  EXPECT_EQ("", ofs::MessageType_Name(static_cast<ofs::MessageType>(9)));
}

TEST(OverlaySchema, RequiredFieldsDecideWhatParses) {
  ofp::GameJoinRequestNotification join;
  join.set_inviter_id(1);
  join.set_client_id("g");
  EXPECT_FALSE(ofp::GameJoinRequestNotification().ParseFromString(join.SerializePartialAsString()));
  join.clear_client_id();
  join.set_connection_string("c");
  EXPECT_TRUE(ofp::GameJoinRequestNotification().ParseFromString(join.SerializeAsString()));

  ofs::NotifyAchievementUnlocked full;
  fillAchievement(full);
  full.set_description("");
  EXPECT_TRUE(ofs::NotifyAchievementUnlocked().ParseFromString(full.SerializeAsString()));
  const std::vector<std::function<void(ofs::NotifyAchievementUnlocked&)>> clears = {
      [](auto& m) { m.clear_achievement_id(); },
      [](auto& m) { m.clear_key(); },
      [](auto& m) { m.clear_name(); },
      [](auto& m) { m.clear_description(); },
      [](auto& m) { m.clear_image_url_locked(); },
      [](auto& m) { m.clear_image_url_unlocked(); },
      [](auto& m) { m.clear_visible_while_locked(); },
      [](auto& m) { m.clear_unlock_time(); }};
  for (std::size_t field = 0; field < clears.size(); ++field) {
    auto partial = full;
    clears[field](partial);
    EXPECT_FALSE(ofs::NotifyAchievementUnlocked().ParseFromString(partial.SerializePartialAsString())) << field;
  }
  EXPECT_TRUE(ofp::GameInviteSentNotification().ParseFromString(""));
  EXPECT_TRUE(ofp::DisablePopups().ParseFromString(""));
  EXPECT_FALSE(ofs::OverlayInitializationNotification().ParseFromString(""));
}

TEST(OverlaySchema, PackedReceiversAndUnknownFieldsSurviveAReadAndWrite) {
  // receiver_ids 1 and 2 packed (field 1, wire type 2, 16 bytes), then unknown field 9 = 5.
  const std::string packed = fromHex("0A 10 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 48 05");
  ofp::GameInviteSentNotification invite;
  ASSERT_TRUE(invite.ParseFromString(packed));
  ASSERT_EQ(2, invite.receiver_ids_size());
  EXPECT_EQ(2u, invite.receiver_ids(1));
  invite.set_connection_string("c");
  EXPECT_EQ("09 01 00 00 00 00 00 00 00 09 02 00 00 00 00 00 00 00 12 01 63 48 05", toHex(invite.SerializeAsString()));

  ofp::StateChangeNotification state;
  state.set_active(true);
  ofp::VisibilityChangeNotification visibility;
  visibility.set_visible(true);
  EXPECT_EQ("08 01", toHex(state.SerializeAsString()));
  EXPECT_EQ(state.SerializeAsString(), visibility.SerializeAsString());
}

}  // namespace
