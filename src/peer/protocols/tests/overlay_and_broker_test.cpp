#include <gtest/gtest.h>

#include "peer/protocols/overlay_for_peer.pb.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "tests/support/protoc.h"

namespace tavrel::protocols {
namespace {

using tavrel::test_support::fromHex;
using tavrel::test_support::runProtoc;
using tavrel::test_support::sourceFolder;
using tavrel::test_support::toHex;

std::string EncodeNewerBrokerMessage(const std::string& text) {
  const auto run =
      runProtoc({"--proto_path=" + sourceFolder("src/protocols"),
                 "--encode=tavrel.protocols.webbroker_service.MessageFromTopic", "webbroker_service.proto"},
                text);
  EXPECT_EQ(run.exitCode, 0);
  return run.output;
}

TEST(PeerBrokerMessagesTest, NewerTopicMessageWithFieldFourReadsNormallyAndKeepsIt) {
  const std::string newer = EncodeNewerBrokerMessage("topic: \"t\" content: \"c\" id: 7 broker_flag: true");
  webbroker_service::MessageFromTopic message;
  ASSERT_TRUE(message.ParseFromString(newer));
  EXPECT_EQ(message.topic(), "t");
  EXPECT_EQ(message.content(), "c");
  EXPECT_EQ(message.id(), 7u);
  EXPECT_EQ(toHex(message.unknown_fields()), "20 01");
  EXPECT_EQ(message.SerializeAsString(), newer);

  webbroker_service::MessageFromTopic withoutContent;
  EXPECT_FALSE(withoutContent.ParseFromString(EncodeNewerBrokerMessage("topic: \"t\"")));
}

TEST(PeerBrokerMessagesTest, SortsAndTypesAreThePeersTables) {
  EXPECT_TRUE(webbroker_service::MessageSort_IsValid(2));
  EXPECT_FALSE(webbroker_service::MessageSort_IsValid(1));
  EXPECT_TRUE(webbroker_service::MessageType_IsValid(5));
  EXPECT_FALSE(webbroker_service::MessageType_IsValid(6));

  EXPECT_TRUE(overlay_for_peer::MessageSort_IsValid(6));
  EXPECT_FALSE(overlay_for_peer::MessageSort_IsValid(2));
  EXPECT_TRUE(overlay_for_peer::MessageType_IsValid(6));
  EXPECT_FALSE(overlay_for_peer::MessageType_IsValid(7));
  EXPECT_EQ(overlay_for_peer::VISIBILITY_CHANGE_NOTIFICATION, overlay_for_peer::STATE_CHANGE_NOTIFICATION);
  EXPECT_EQ(overlay_for_peer::DISABLE_POPUPS, overlay_for_peer::OVERLAY_INITIALIZED_NOTIFICATION);
}

TEST(PeerOverlayMessagesTest, InvitationsCarryWholeUserIdsAndOptionalTexts) {
  overlay_for_peer::GameJoinRequestNotification join;
  join.set_inviter_id(0x0200000000003039ULL);
  join.set_connection_string("+connect 1");
  const std::string bytes = join.SerializeAsString();
  EXPECT_EQ(runProtoc({"--decode_raw"}, bytes).output, "1: 0x0200000000003039\n2: \"+connect 1\"\n");
  overlay_for_peer::GameJoinRequestNotification read;
  ASSERT_TRUE(read.ParseFromString(bytes));
  EXPECT_FALSE(read.has_client_id());

  // No receivers and no connection string is a valid notification.
  overlay_for_peer::GameInviteSentNotification sent;
  EXPECT_TRUE(sent.ParseFromString(""));
  EXPECT_EQ(sent.receiver_ids_size(), 0);
  EXPECT_EQ(sent.connection_string(), "");

  overlay_for_peer::VisibilityChangeNotification visibility;
  EXPECT_FALSE(visibility.ParseFromString(""));
  ASSERT_TRUE(visibility.ParseFromString(fromHex("08 01")));
  EXPECT_TRUE(visibility.visible());
  EXPECT_EQ(visibility.GetTypeName(), "tavrel.protocols.overlay_for_peer.VisibilityChangeNotification");
}

}  // namespace
}  // namespace tavrel::protocols
