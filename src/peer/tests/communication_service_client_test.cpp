#include "peer/communication_service_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "peer/protocols/communication_service.pb.h"
#include "peer/tavrel_peer_application.h"
#include "peer/tests/service_stand_in.h"
#include "tests/support/temporary_root.h"

namespace tavrel::peer {
namespace {

namespace service = tavrel::protocols::communication_service;
using testing::ServiceStandIn;

class RecordingAuthInfoListener : public ICommunicationServiceGetAuthInfoListener {
public:
  void OnGetAuthInfoSuccess(const std::string& refreshToken, const common_1_92_2::UserID& userID,
                            const std::string& userName, common_1_92_2::EnvironmentType environment,
                            common_1_92_2::RegionType region) override {
    outcomes.push_back("ok:" + refreshToken + ":" + std::to_string(userID.GetValue()) + ":" + userName + ":" +
                       std::to_string(static_cast<int>(environment)) + ":" + std::to_string(static_cast<int>(region)));
  }
  void OnGetAuthInfoFailure(FailureReason reason) override {
    outcomes.push_back("failed:" + std::to_string(static_cast<int>(reason)));
  }
  std::vector<std::string> outcomes;
};

class CommunicationServiceClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::writeTextFile(
        folder.path() / "TavrelPeer.json",
        R"({"content": {"communication_service": {"host": "127.0.0.1", "port": 9977, "plist_file_path": ")" +
            plist.string() + R"(", "control_file_path": ")" + controlFile.string() + R"("}}})");
    ASSERT_TRUE(application.Initialize("client1", "secret-value", folder.string()));
    stand.connection->Initialize(nullptr);
  }

  std::string Answer(const std::string& content, std::uint32_t code = 200, std::uint32_t type = 4) {
    const auto request = stand.Receive();
    stand.Answer(request, code, content, type);
    const std::size_t before = given->outcomes.size();
    EXPECT_TRUE(stand.Pump([&] { return given->outcomes.size() > before; }));
    return given->outcomes.empty() ? "" : given->outcomes.back();
  }

  test_support::TemporaryFolder folder;
  std::filesystem::path plist = folder.path() / "com.zarn.tavrel.commservice.plist";
  std::filesystem::path controlFile = folder.path() / "TavrelCommunication.txt";
  ServiceStandIn stand;
  TavrelPeerApplication application{stand.root};
  CommunicationServiceClient client{stand.root, stand.connection, &application};
  std::shared_ptr<RecordingAuthInfoListener> given = std::make_shared<RecordingAuthInfoListener>();
};

TEST_F(CommunicationServiceClientTest, WithoutTheServiceInstalledNothingIsSent) {
  EXPECT_FALSE(client.GetAuthInfo("client1", "secret-value", given));
  EXPECT_FALSE(std::filesystem::exists(controlFile));
  EXPECT_TRUE(stand.SentNothing());
  EXPECT_TRUE(given->outcomes.empty());
  EXPECT_TRUE(stand.root->Logged("Unable to start Tavrel Service"));
}

TEST_F(CommunicationServiceClientTest, StartsTheServiceAndSendsTheGameCredentials) {
  test_support::writeTextFile(plist, "");
  ASSERT_TRUE(client.GetAuthInfo("client1", "secret-value", given));
  EXPECT_TRUE(std::filesystem::exists(controlFile));
  const auto [header, content] = stand.Receive();
  EXPECT_EQ(header.sort, 1u);
  EXPECT_EQ(header.type, 3u);
  service::AuthInfoRequest request;
  ASSERT_TRUE(request.ParseFromString(content));
  EXPECT_EQ(request.client_id(), "client1");
  EXPECT_EQ(request.client_secret(), "secret-value");
  EXPECT_EQ(request.game_pid(), zarn_1_92_2::Process::GetCurrentPid());
  EXPECT_FALSE(request.has_platform_type());
  EXPECT_FALSE(request.has_steam_ticket());
  EXPECT_FALSE(stand.root->Logged("secret-value"));

  std::filesystem::last_write_time(controlFile, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const auto aged = std::filesystem::last_write_time(controlFile);
  ASSERT_TRUE(client.GetAuthInfo("client1", "secret-value", given));
  EXPECT_GT(std::filesystem::last_write_time(controlFile), aged) << "every call renews the control file";
}

TEST_F(CommunicationServiceClientTest, EveryAnswerCodeAndBadContentEndsInOneOutcome) {
  test_support::writeTextFile(plist, "");
  auto registered = std::make_shared<RecordingAuthInfoListener>();
  application.GetListenerRegistry()->RegisterListener<ICommunicationServiceGetAuthInfoListener>(registered);

  service::AuthInfoResponse full;
  full.set_refresh_token("refresh-token-0123456789");
  full.set_user_id(0xFEDC'BA98'7654'3210ull);
  full.set_user_name("Ann");
  full.set_environment_type(service::ENVIRONMENT_TEST);
  full.set_region(service::REGION_CHINA);
  service::AuthInfoResponse partial;
  partial.set_user_id(7);
  partial.set_user_name("Bo");
  struct Case {
    std::string content;
    std::uint32_t code;
    std::uint32_t type;
    std::string outcome;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {full.SerializeAsString(), 200, 4, "ok:refresh-token-0123456789:18364758544493064720:Ann:1:1", ""},
      {partial.SerializeAsString(), 200, 4, "ok::7:Bo:0:0", ""},
      {full.SerializeAsString(), 404, 4, "failed:1", "Failed to get auth info: client not authenticated"},
      {"", 400, 4, "failed:3", "Failed to get auth info: invalid credentials"},
      {"", 403, 4, "failed:0", "Failed to get auth info: code=403"},
      {full.SerializeAsString(), 200, 2, "failed:0", "got message type of 2 instead of 4"},
      {"", 200, 4, "failed:0", "Failed to get auth info: no content"},
      {"\xff\xff\xff", 200, 4, "failed:0", "Failed to deserialize AuthInfoResponse message"},
      // Environment 3 and region 2 are outside the protocol's enumerations.
      {partial.SerializeAsString() + "\x10\x03", 200, 4, "failed:0", "Failed to get auth info: invalid content"},
      {partial.SerializeAsString() + "\x28\x02", 200, 4, "failed:0", "Failed to get auth info: invalid content"},
  };
  for (const auto& each : cases) {
    stand.root->lines.clear();
    ASSERT_TRUE(client.GetAuthInfo("client1", "secret-value", given));
    EXPECT_EQ(Answer(each.content, each.code, each.type), each.outcome) << each.logged;
    if (!each.logged.empty()) {
      EXPECT_TRUE(stand.root->Logged(each.logged)) << each.logged;
    }
  }
  EXPECT_EQ(registered->outcomes, given->outcomes);
}

TEST_F(CommunicationServiceClientTest, TokensAreMaskedAndALostRequestFailsOnce) {
  test_support::writeTextFile(plist, "");
  service::AuthInfoResponse full;
  full.set_refresh_token("refresh-token-0123456789");
  ASSERT_TRUE(client.GetAuthInfo("client1", "secret-value", given));
  EXPECT_EQ(Answer(full.SerializeAsString()), "ok:refresh-token-0123456789:0::0:0") << "the id as it came";
  EXPECT_TRUE(stand.root->Logged("Succeeded to get auth info: refreshTokenLength=24, environmentType=0"));
  EXPECT_FALSE(stand.root->Logged("refresh-token-0123456789"));

  ASSERT_TRUE(client.GetAuthInfo("client1", "secret-value", nullptr));
  stand.Receive();
  for (int attempt = 0; attempt < 8 && !stand.root->Logged("Got an error on get auth info request"); ++attempt) {
    stand.clock.Advance(30 * zarn::testing::kSecond);
    stand.Pump([] { return false; }, std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(stand.root->Logged("Got an error on get auth info request"));
}

}  // namespace
}  // namespace tavrel::peer
