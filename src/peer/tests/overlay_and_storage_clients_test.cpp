#include <gtest/gtest.h>

#include <vector>

#include "peer/overlay_client.h"
#include "peer/protocols/communication_service.pb.h"
#include "peer/protocols/overlay_for_peer.pb.h"
#include "peer/storage_client.h"
#include "peer/tavrel_common/zarn_pb_session.h"
#include "peer/tests/service_stand_in.h"

namespace tavrel::peer {
namespace {

using testing::ServiceStandIn;
namespace overlay = tavrel::protocols::overlay_for_peer;
namespace service = tavrel::protocols::communication_service;

TEST(OverlayClientTest, EachRequestIsOneAdHocFrameOfSortSix) {
  ServiceStandIn stand;
  stand.connection->Initialize(nullptr);
  OverlayClient client(stand.root, stand.connection);
  client.ShowOverlayInviteDialog("abc");  // no link yet: dropped, never repeated
  stand.Connect();

  client.ShowOverlayInviteDialog("abc");
  client.ShowOverlayWithWebPage("");
  client.DisableOverlayPopups({"b", "a"});
  client.DisableOverlayPopups({});

  auto [header, content] = stand.Receive();
  EXPECT_EQ(header.sort, 6u);
  EXPECT_EQ(header.type, 2u);
  EXPECT_FALSE(header.oseq.has_value() && *header.oseq != 0) << "ad hoc";
  overlay::ShowInvitationDialog dialog;
  ASSERT_TRUE(dialog.ParseFromString(content));
  EXPECT_EQ(dialog.connection_string(), "abc");

  std::tie(header, content) = stand.Receive();
  EXPECT_EQ(header.type, 4u);
  overlay::ShowWebPage page;
  ASSERT_TRUE(page.ParseFromString(content));
  EXPECT_TRUE(page.has_url());

  std::tie(header, content) = stand.Receive();
  EXPECT_EQ(header.type, 6u);
  overlay::DisablePopups popups;
  ASSERT_TRUE(popups.ParseFromString(content));
  ASSERT_EQ(popups.disabled_popups_size(), 2);
  EXPECT_EQ(popups.disabled_popups(0), "a");
  EXPECT_TRUE(stand.root->Logged("Sending DisablePopups message: disabledPopupGroups=a,b"));

  std::tie(header, content) = stand.Receive();
  EXPECT_EQ(header.type, 6u);
  EXPECT_EQ(content, "");
  EXPECT_TRUE(stand.SentNothing()) << "the dropped first request is not sent later";
}

class RecordingShareListener : public common_1_92_2::IShareFileListener {
public:
  void OnShareFileSuccess(const std::string& fileName, const common_1_92_2::SharedFileID& id) override {
    outcomes.push_back(fileName + ":" + std::to_string(id.GetValue()));
  }
  void OnShareFileFailure(const std::string& fileName, zarn_1_92_2::FailureReason reason) override {
    outcomes.push_back(fileName + ":failed " + std::to_string(static_cast<int>(reason)));
  }
  std::vector<std::string> outcomes;
};

class StorageClientTest : public ::testing::Test {
protected:
  void SetUp() override { stand.connection->Initialize(session->CreateMessageListener()); }

  std::string Handle(std::uint64_t id) {
    service::ShareFileResponse response;
    response.set_file_handle(id);
    return response.SerializeAsString();
  }

  ServiceStandIn stand;
  std::shared_ptr<common_1_92_2::BaseZarnPbSession> session = std::make_shared<common_1_92_2::BaseZarnPbSession>(
      "CommunicationServiceZarnPbSession", stand.root, stand.connection);
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry =
      std::make_shared<zarn_1_92_2::GenericListenerRegistry>(stand.root);
  std::shared_ptr<StorageClient> client = std::make_shared<StorageClient>(stand.root, session, registry);
  std::shared_ptr<RecordingShareListener> given = std::make_shared<RecordingShareListener>();
};

TEST_F(StorageClientTest, EveryAnswerCodeAndContentReachesTheListenersWithItsFileName) {
  auto registered = std::make_shared<RecordingShareListener>();
  registry->RegisterListener<common_1_92_2::IShareFileListener>(registered);
  struct Case {
    std::uint32_t code;
    std::string content;
    std::string outcome;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {200, Handle(5), "f0:5", "Succeeded to get share file"},
      {201, Handle(0xFFFF'FFFF'FFFF'FFFFull), "f1:18446744073709551615", ""},
      {200, "", "f2:failed 0", "Failed to share file: invalid data"},
      {200, "\xff\xff", "f3:failed 0", "Failed to deserialize ShareFileResponse message"},
      {404, Handle(5), "f4:failed 0", "Failed to share file: invalid response code of 404"},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const std::string name = "f" + std::to_string(index);
    client->ShareFile(name, given);
    const auto request = stand.Receive();
    EXPECT_EQ(request.first.sort, 1u);
    EXPECT_EQ(request.first.type, 47u);
    service::ShareFileRequest sent;
    ASSERT_TRUE(sent.ParseFromString(request.second));
    EXPECT_EQ(sent.filename(), name);
    stand.Answer(request, cases[index].code, cases[index].content);
    ASSERT_TRUE(stand.Pump([&] { return given->outcomes.size() == index + 1; }));
    EXPECT_EQ(given->outcomes.back(), cases[index].outcome);
    if (!cases[index].logged.empty()) {
      EXPECT_TRUE(stand.root->Logged(cases[index].logged)) << cases[index].logged;
    }
  }
  EXPECT_EQ(registered->outcomes, given->outcomes) << "registered listeners hear every outcome";
}

TEST_F(StorageClientTest, RequestsInFlightKeepTheirNamesAndATimeOutFailsOnceWithoutResending) {
  client->ShareFile("a.sav", given);
  client->ShareFile("b.sav", nullptr);
  stand.Receive();
  const auto second = stand.Receive();
  stand.Answer(second, 200, Handle(9));
  ASSERT_TRUE(stand.Pump([&] { return stand.root->Logged("No registered listeners of type 75"); }));
  EXPECT_TRUE(given->outcomes.empty());

  stand.clock.Advance(60 * zarn::testing::kSecond + 1);
  ASSERT_TRUE(stand.Pump([&] { return given->outcomes.size() == 1; }));
  EXPECT_EQ(given->outcomes[0], "a.sav:failed 0");
  EXPECT_TRUE(stand.root->Logged("Got an error on a file sharing request"));
  stand.clock.Advance(600 * zarn::testing::kSecond);
  EXPECT_TRUE(stand.SentNothing()) << "not resent";
  EXPECT_EQ(given->outcomes.size(), 1u);
}

}  // namespace
}  // namespace tavrel::peer
