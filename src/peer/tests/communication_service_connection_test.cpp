#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "communication_service/zarn_utils/network/tcp_peer_owner.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "peer/communication_service_broker_manager.h"
#include "peer/communication_service_session.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"

namespace tavrel::peer {
namespace {

class CommunicationServiceConnectionTest : public testing::PeerContextFixture {
protected:
  std::shared_ptr<common_1_92_2::IEndpointProvider> Endpoints(std::uint16_t port) {
    auto endpoints = std::make_shared<common_1_92_2::ConfigEndpointProvider>(
        root, common_1_92_2::EnvironmentType::PRODUCTION, common_1_92_2::RegionType::WORLDWIDE);
    zarn_1_92_2::JsonObject json;
    EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(
        R"({"communication_service":{"host":"127.0.0.1","port":)" + std::to_string(port) + "}}", json));
    EXPECT_TRUE(endpoints->ReadFromJson(json, false));
    return endpoints;
  }
  void SendProbe(const std::shared_ptr<zarn::IZarnPbConnection>& connection) {
    auto request = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
    request->SetSort(1);
    request->SetType(99);
    request->SetRetryMode(zarn_1_92_2::ZarnPbRequestHeader::NO_RETRY);
    connection->SendRequestMessage(request, nullptr);
  }
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return zarn::testing::PumpUntil(*application.GetDataProcessorManager(), done, timeout);
  }

  zarn::testing::LoopbackPeer service;
};

TEST_F(CommunicationServiceConnectionTest, OneConnectionToALocalProgramOfThisUserUntilReset) {
  context->InitalizeCommunicationServiceConnection(Endpoints(service.Port()));
  const auto connection = context->GetCommunicationServiceZarnPbConnection();
  ASSERT_NE(connection, nullptr);
  EXPECT_NE(context->GetCommunicationServiceZarnPbSession(), nullptr);
  EXPECT_NE(context->GetGameplay(), nullptr);
  EXPECT_NE(context->GetOverlayClient(), nullptr);
  EXPECT_NE(context->GetStorageClient(), nullptr);
  context->InitalizeCommunicationServiceConnection(Endpoints(1));
  EXPECT_EQ(context->GetCommunicationServiceZarnPbConnection(), connection);

  SendProbe(connection);
  ASSERT_TRUE(Pump([&] { return service.Accept(std::chrono::milliseconds(1)); }));
  std::string bytes;
  ASSERT_TRUE(Pump([&] { return !(bytes += service.Read(1, std::chrono::milliseconds(1))).empty(); }));

  context->InitializeCommunicationServiceBrokerManager();
  EXPECT_NE(context->GetCommunicationServiceBrokerManager(), nullptr);
  context->Reset();
  EXPECT_EQ(context->GetCommunicationServiceZarnPbConnection(), nullptr);
  EXPECT_EQ(context->GetCommunicationServiceBrokerManager(), nullptr);
  context->InitalizeCommunicationServiceConnection(Endpoints(service.Port()));
  EXPECT_NE(context->GetCommunicationServiceZarnPbConnection(), connection);
}

// The far end's owner is read from the kernel's socket tables; a refused far end is closed
// before the connection sends anything on it.
TEST_F(CommunicationServiceConnectionTest, AFarEndTheFilterRefusesIsClosedBeforeAnyRequest) {
  auto connector = std::make_shared<zarn_1_92_2::TcpSocketConnector>(
      "CommunicationService", root, application.GetDataProcessorManager(), application.GetScheduler(),
      zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", service.Port()));
  std::optional<bool> ownerMatched;
  connector->SetPeerFilter([&](int handle) {
    ownerMatched = zarn::GetTcpPeerOwner(handle) == ::getuid();
    return false;
  });
  auto connection = zarn_1_92_2::SelfManagingZarnPbConnection::Create(
      "CommunicationService", root, application.GetScheduler(), connector,
      zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND, nullptr, nullptr);
  connection->Initialize(
      std::make_shared<CommunicationServiceZarnPbSession>(root, connection, context.get())->CreateMessageListener());
  SendProbe(connection);
  ASSERT_TRUE(Pump([&] { return service.Accept(std::chrono::milliseconds(1)); }));
  ASSERT_TRUE(Pump([&] { return root->Logged("Refusing a connection whose far end is not a local program"); }));
  EXPECT_EQ(ownerMatched, std::optional<bool>(true));
  EXPECT_TRUE(service.SeesClose());
  EXPECT_TRUE(service.Read(1, std::chrono::milliseconds(20)).empty());
}

}  // namespace
}  // namespace tavrel::peer
