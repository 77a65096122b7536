#include "peer/networking_managers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/internal/internal_thread.h"
#include "peer/tavrel_peer_application.h"
#include "peer/tests/peer_context_fixture.h"

namespace tavrel::peer {
namespace {

class Packet : public INetworkPacket {
public:
  Packet(std::uint8_t channel, bool toServer) : channel_(channel), toServer_(toServer) {}
  const std::uint8_t* GetData() const override { return nullptr; }
  std::size_t GetLength() const override { return 0; }
  std::uint8_t GetChannel() const override { return channel_; }
  bool IsFromServer() const override { return false; }
  bool IsToServer() const override { return toServer_; }
  const common_1_92_2::UserID& GetSender() const override { return common_1_92_2::UserID::NULL_ID; }

private:
  std::uint8_t channel_;
  bool toServer_;
};

class NetworkingManagersTest : public testing::PeerContextFixture {
protected:
  // As the peer-to-peer clients call their listeners: through the internal registry.
  std::shared_ptr<const INetworkPacket> Receive(std::uint8_t channel, bool toServer = false) {
    auto packet = std::make_shared<const Packet>(channel, toServer);
    application.GetListenerRegistry()->CallListeners<INetworkingClientListener>(
        [&](INetworkingClientListener& listener) { listener.OnPacketReceived(packet); });
    return packet;
  }
  void ReceiveMessage(std::shared_ptr<const LobbyMessage> message) {
    application.GetListenerRegistry()->CallListeners<IMessagingClientListener>(
        [&](IMessagingClientListener& listener) { listener.OnLobbyMessageReceived(message); });
  }
  template <typename Call>
  void Detect(const Call& call) {
    application.GetListenerRegistry()->CallListeners<INatDetectionListener>(call);
  }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
};

TEST_F(NetworkingManagersTest, PacketsAreFiledBySideAndChannelWithOneEventUntilTheGameProcessesIt) {
  NetworkingManager manager(root, context.get());
  const auto first = Receive(4);
  const auto second = Receive(4);
  const auto other = Receive(0);
  const auto third = Receive(4);
  const auto toServer = Receive(4, true);

  auto& client = facade->GetClientPackets();
  ASSERT_EQ(client.size(), 2u);
  EXPECT_EQ(client[4], (facade::FacadeContext::Packets::mapped_type{first, second, third}));
  EXPECT_EQ(client[0], (facade::FacadeContext::Packets::mapped_type{other}));
  ASSERT_EQ(facade->GetServerPackets().size(), 1u);
  EXPECT_EQ(facade->GetServerPackets()[4], (facade::FacadeContext::Packets::mapped_type{toServer}));
  EXPECT_TRUE(facade->IsNetworkPacketsEventScheduled());
  EXPECT_EQ(root->Count("NetworkPacketsReceivedFacadeEvent"), 1);

  // The event lets the next packet queue a new one.
  facade->ProcessData();
  EXPECT_FALSE(facade->IsNetworkPacketsEventScheduled());
  Receive(1);
  EXPECT_TRUE(facade->IsNetworkPacketsEventScheduled());
  facade->ProcessData();
  EXPECT_FALSE(facade->IsNetworkPacketsEventScheduled());
  Receive(1);
  Receive(1);
  EXPECT_EQ(facade->GetClientPackets()[1].size(), 3u);
  EXPECT_EQ(root->Count("NetworkPacketsReceivedFacadeEvent"), 3);
}

TEST_F(NetworkingManagersTest, EveryLobbyMessageGetsAnEventOfItsOwn) {
  {
    NetworkingManager manager(root, context.get());
    ReceiveMessage(std::make_shared<const LobbyMessage>(LobbyMessage{testing::Lobby(1), testing::User(2), "hi"}));
    ReceiveMessage(std::make_shared<const LobbyMessage>(LobbyMessage{testing::Lobby(1), testing::User(3), "yo"}));
    EXPECT_EQ(root->Count("LobbyMessagesReceivedFacadeEvent"), 2);
  }
  // Gone: it hears nothing more.
  ReceiveMessage(std::make_shared<const LobbyMessage>(LobbyMessage{testing::Lobby(1), testing::User(3), "late"}));
  Receive(2);
  EXPECT_EQ(root->Count("LobbyMessagesReceivedFacadeEvent"), 2);
  EXPECT_TRUE(facade->GetClientPackets().empty());
}

TEST_F(NetworkingManagersTest, NatDetectionResultsAreStoredAndReported) {
  NatTypeDetectionManager manager(root, context.get());
  EXPECT_FALSE(context->HasNatType());
  Detect([](INatDetectionListener& listener) { listener.OnNatDetectionSuccess(3); });
  EXPECT_EQ(context->GetNatType(), 3u);
  EXPECT_EQ(root->Count("NatTypeDetectionSuccessFacadeEvent"), 1);
  EXPECT_TRUE(root->Logged("OnNatDetectionSuccess"));

  Detect([](INatDetectionListener& listener) { listener.OnNatDetectionFailure(); });
  EXPECT_TRUE(context->HasNatType());
  EXPECT_EQ(context->GetNatType(), 5u);
  EXPECT_EQ(root->Count("NatTypeDetectionFailureFacadeEvent"), 1);
  EXPECT_TRUE(root->Logged("OnNatDetectionFailure"));
}

TEST(InternalThreadManagersTest, TheInternalThreadsNetworkingManagerFilesPackets) {
  tavrel::test_support::TemporaryFolder folder;
  auto application = testing::StartApplication(folder.string());
  const auto facade = application->GetFacadeContext();
  ASSERT_TRUE(facade && application->GetInternalThread()->GetPeerContext());

  std::promise<void> received;
  facade->GetInternalScheduler()->Schedule([&] {
    auto packet = std::make_shared<const Packet>(3, false);
    application->GetListenerRegistry()->CallListeners<INetworkingClientListener>(
        [&](INetworkingClientListener& listener) { listener.OnPacketReceived(packet); });
    received.set_value();
  });
  ASSERT_EQ(received.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  {
    facade::FacadeHelper::ScopedLock lock;
    EXPECT_EQ(facade->GetClientPackets()[3].size(), 1u);
  }
  EXPECT_TRUE(facade->IsNetworkPacketsEventScheduled());
  application.reset();  // the thread ends with its managers unregistered before the registry goes
}

}  // namespace
}  // namespace tavrel::peer
