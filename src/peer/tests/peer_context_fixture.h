#pragma once
// A peer context as the internal thread makes it, over a real application configured from an
// empty temporary folder, with a lobby peer stand-in and a logger root whose scoped copies log
// into it with their scope in front.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/facade/facade_context.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"
#include "tests/support/temporary_root.h"

namespace tavrel::peer::testing {

class ScopedRecordingLoggerRoot : public zarn::testing::RecordingLoggerRoot {
public:
  std::shared_ptr<zarn::IScopedLoggerRoot> CreateScopedCopy(const std::string& scope) const override {
    scopes.push_back(scope);
    return std::make_shared<Scoped>(const_cast<ScopedRecordingLoggerRoot*>(this), scope);
  }

  // How many lines hold `text`.
  long Count(const std::string& text) const {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const auto& line) { return line.message.find(text) != std::string::npos; });
  }

  mutable std::vector<std::string> scopes;

private:
  class Scoped : public zarn::IScopedLoggerRoot {
  public:
    Scoped(ScopedRecordingLoggerRoot* parent, std::string scope) : parent_(parent), scope_(std::move(scope)) {}
    void Log(const zarn::IContextLogger* logger, zarn::LogLevel level, const std::string& message) override {
      parent_->Log(logger, level, "[" + scope_ + "] " + message);
    }
    void LogRaw(const zarn::IContextLogger* logger, const std::string& data) override { parent_->LogRaw(logger, data); }
    void RegisterContextLogger(zarn::IContextLogger* logger) override { parent_->RegisterContextLogger(logger); }
    void UnregisterContextLogger(zarn::IContextLogger* logger) override { parent_->UnregisterContextLogger(logger); }
    std::shared_ptr<zarn::IScopedLoggerRoot> CreateScopedCopy(const std::string& scope) const override {
      return parent_->CreateScopedCopy(scope);
    }
    void SetScopeName(const std::string& scope) override { scope_ = scope; }

  private:
    ScopedRecordingLoggerRoot* parent_;
    std::string scope_;
  };
};

// Lobby peers that set the own member id as the real one does, and remember what they got.
class LobbyPeerStandIn : public ITavrelLobbyPeerFactory {
public:
  struct Made {
    common_1_92_2::TavrelRakPeerConfiguration settings;
    PeerLobbyContext* context = nullptr;
    bool connected = false;
    bool destroyed = false;
    bool notificationsOnAtEnd = false;
  };

  std::unique_ptr<TavrelLobbyPeer> Create(std::shared_ptr<zarn_1_92_2::ILoggerRoot>, TavrelPeerApplication*,
                                          const common_1_92_2::TavrelRakPeerConfiguration& settings,
                                          PeerLobbyContext* context,
                                          std::shared_ptr<IMultiplayerServerAddressProvider>) override {
    if (fail) throw zarn_1_92_2::RuntimeError("Failed to start the root peer");
    context->GetPeerContext()->SetOwnMemberID(common::LobbyMemberID(settings.GetGuid()));
    made.push_back(std::make_shared<Made>(Made{settings, context}));
    return std::make_unique<Peer>(made.back());
  }

  bool fail = false;
  std::vector<std::shared_ptr<Made>> made;

private:
  class Peer : public TavrelLobbyPeer {
  public:
    explicit Peer(std::shared_ptr<Made> made) : made_(std::move(made)) {}
    ~Peer() override {
      made_->destroyed = true;
      made_->notificationsOnAtEnd = made_->context->AreLobbyNotificationsEnabled();
    }
    void ConnectToMultiplayerServer() override { made_->connected = true; }

  private:
    std::shared_ptr<Made> made_;
  };
};

inline common_1_92_2::LobbyID Lobby(std::uint64_t realId) {
  common_1_92_2::LobbyID id;
  EXPECT_TRUE(common_1_92_2::LobbyID::Parse(std::to_string(realId), id));
  return id;
}

inline common_1_92_2::UserID User(std::uint64_t realId) {
  common_1_92_2::UserID id;
  EXPECT_TRUE(common_1_92_2::UserID::Parse(std::to_string(realId), id));
  return id;
}

inline common::LobbyMember Member(std::uint64_t memberId, std::uint64_t user) {
  common::LobbyMember member;
  member.GetMutableInfo().SetLobbyMemberID(common::LobbyMemberID(memberId));
  member.GetMutableInfo().SetUserID(User(user));
  return member;
}

// An application over `folder` whose internal thread runs, with its facade context.
inline std::shared_ptr<TavrelPeerApplication> StartApplication(const std::string& folder) {
  auto application = std::make_shared<TavrelPeerApplication>(std::make_shared<zarn::FakeLoggerRoot>());
  EXPECT_TRUE(application->Initialize("client1", "secret1", folder));
  application->CreateInternalThreadAndFacadeContext();
  return application;
}

class PeerContextFixture : public ::testing::Test {
protected:
  // With `driveClock`, the application's scheduler reads `clock`, which the test moves.
  explicit PeerContextFixture(bool driveClock = false) : application(root, driveClock ? &clock : nullptr) {
    EXPECT_TRUE(application.Initialize("client1", "secret1", folder.string()));
    const auto configuration = application.GetConfiguration();
    context = std::make_shared<PeerContext>("client1", "secret1", &application);
    context->Initialize(root, configuration->GetHttpClientConfiguration(), configuration->GetApplicationInfo(),
                        std::make_shared<zarn::Random>());
    context->SetLobbyPeerFactory(lobbyPeers);
    context->SetConnectivityModeAndConfigureSecurity(common_1_92_2::ConnectivityMode::RAKNET_DEFAULT);
  }

  // The game's side, connected as the internal thread connects it.
  std::shared_ptr<facade::FacadeContext> ConnectFacade() {
    auto facade = std::make_shared<facade::FacadeContext>(root, &application);
    context->SetFacadeContext(facade);
    context->SetFacadeScheduler(facade->GetFacadeScheduler());
    return facade;
  }

  // Production endpoints but for the one under `key` ("broker", "auth_web_api", ...), which is
  // 127.0.0.1 at `port`.
  std::shared_ptr<common_1_92_2::ConfigEndpointProvider> LocalEndpoints(const std::string& key, std::uint16_t port) {
    auto endpoints = std::make_shared<common_1_92_2::ConfigEndpointProvider>(
        root, common_1_92_2::EnvironmentType::PRODUCTION, common_1_92_2::RegionType::WORLDWIDE);
    zarn_1_92_2::JsonObject json;
    EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(
        R"({")" + key + R"(":{"host":"127.0.0.1","port":)" + std::to_string(port) + "}}", json));
    EXPECT_TRUE(endpoints->ReadFromJson(json, false));
    return endpoints;
  }

  std::shared_ptr<common::Lobby> MakeLobby(std::uint64_t realId, const std::vector<common::LobbyMember>& members = {},
                                           const std::vector<common::LobbyMember>& joining = {}) {
    auto lobby = std::make_shared<common::Lobby>();
    lobby->SetID(Lobby(realId));
    for (const auto& member : members) lobby->GetMembers().push_back(member);
    for (const auto& member : joining) lobby->GetJoiningMembers().push_back(member);
    return lobby;
  }
  // A context for a new lobby; the own member is 77.
  std::shared_ptr<common::Lobby> Enter(std::uint64_t realId, const std::vector<common::LobbyMember>& members = {},
                                       const std::vector<common::LobbyMember>& joining = {}) {
    auto lobby = MakeLobby(realId, members, joining);
    EXPECT_TRUE(context->GetLobbyContextCollection()->Create(lobby, common::LobbyMemberID(77), nullptr));
    return lobby;
  }

  tavrel::test_support::TemporaryFolder folder;
  std::shared_ptr<ScopedRecordingLoggerRoot> root = std::make_shared<ScopedRecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  TavrelPeerApplication application;
  std::shared_ptr<LobbyPeerStandIn> lobbyPeers = std::make_shared<LobbyPeerStandIn>();
  std::shared_ptr<PeerContext> context;
};

}  // namespace tavrel::peer::testing
