#include "peer/internal/internal_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/internal/internal_self_registering_listener.h"
#include "peer/internal/operations/overlay_operations.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::peer {
namespace {

using namespace std::chrono_literals;

TEST(InternalThreadTest, TheThreadMakesThePeerContextRunsWhatIsScheduledAndEndsTheLobbiesNotifications) {
  tavrel::test_support::TemporaryFolder folder;
  // Passes only when woken: a scheduled task that runs at once shows the wake-up.
  tavrel::test_support::writeTextFile(folder.path() / "TavrelPeer.json", R"({"internal_thread": {"timeout": "60s"}})");
  auto application = std::make_shared<TavrelPeerApplication>(std::make_shared<zarn::FakeLoggerRoot>());
  ASSERT_TRUE(application->Initialize("client1", "secret1", folder.string()));
  application->CreateInternalThreadAndFacadeContext();

  const auto facade = application->GetFacadeContext();
  ASSERT_TRUE(facade);
  ASSERT_TRUE(application->GetInternalThread());
  std::shared_ptr<PeerContext> context = application->GetInternalThread()->GetPeerContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->GetClientID(), "client1");
  EXPECT_EQ(context->GetFacadeContext(), facade);
  EXPECT_EQ(context->GetFacadeScheduler(), facade->GetFacadeScheduler());
  ASSERT_EQ(facade->GetInternalScheduler(), context->GetInternalScheduler());

  auto lobbyPeers = std::make_shared<testing::LobbyPeerStandIn>();
  std::promise<std::thread::id> ran;
  facade->GetInternalScheduler()->Schedule([&] {
    context->SetLobbyPeerFactory(lobbyPeers);
    context->SetConnectivityModeAndConfigureSecurity(common_1_92_2::ConnectivityMode::RAKNET_DEFAULT);
    auto lobby = std::make_shared<common::Lobby>();
    lobby->SetID(testing::Lobby(4));
    context->GetLobbyContextCollection()->Create(lobby, common::LobbyMemberID(77), nullptr);
    context->GetLobbyContextCollection()->Get(lobby->GetID())->SetLobbyNotificationsEnabled(true);
    context->GetInternalOperationRunner()->AddOperation(
        std::make_shared<OverlayVisibilityChangeOperation>(context->GetLoggerRoot(), context.get(), true), false);
    ran.set_value(std::this_thread::get_id());
  });
  auto ranOn = ran.get_future();
  ASSERT_EQ(ranOn.wait_for(20s), std::future_status::ready);
  EXPECT_NE(ranOn.get(), std::this_thread::get_id());

  // One more pass runs the operation, whose event reaches the game's side.
  facade->GetInternalScheduler()->Schedule([] {});
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!facade->IsOverlayVisible() && std::chrono::steady_clock::now() < deadline) {
    facade->ProcessData();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(facade->IsOverlayVisible());

  context.reset();  // the thread holds the last reference
  application.reset();
  ASSERT_EQ(lobbyPeers->made.size(), 1u);
  EXPECT_TRUE(lobbyPeers->made[0]->destroyed);
  EXPECT_FALSE(lobbyPeers->made[0]->notificationsOnAtEnd);
}

class AuthLostWatcher : public zarn_1_92_2::InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener> {
public:
  using InternalSelfRegisteringListener::InternalSelfRegisteringListener;
  void OnAuthLost() override { ++calls; }
  int calls = 0;
};

class InternalListenerTest : public testing::PeerContextFixture {};

TEST_F(InternalListenerTest, InternalListenersAreHeardWhileTheyLive) {
  const auto callAuthLost = [&] {
    application.GetListenerRegistry()->CallListeners<zarn_1_92_2::IAuthLostInternalListener>(
        [](zarn_1_92_2::IAuthLostInternalListener& listener) { listener.OnAuthLost(); });
  };
  auto watcher = std::make_unique<AuthLostWatcher>(context.get());
  callAuthLost();
  EXPECT_EQ(watcher->calls, 1);
  const AuthLostWatcher* gone = watcher.get();
  watcher.reset();
  callAuthLost();  // would reach freed memory if still registered
  EXPECT_NE(gone, nullptr);

  application.GetInternalListenerRegistrar()->Register(90, nullptr);
  EXPECT_TRUE(root->Logged("Listener type 90 is out of range"));
}

}  // namespace
}  // namespace tavrel::peer
