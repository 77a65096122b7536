#include "communication_service/service/storage_client.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/configuration.h"
#include "communication_service/service/storage/authorizing_storage_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using test_support::CannedResponse;

constexpr const char* kSignedIn =
    R"({"session_id":"5","access_token":"a","refresh_token":"r","expires_in":3600,"user_id":"1001"})";

// Every report of one synchronisation, in a log shared by several.
class SyncEvents : public IStorageClientSynchronizeListener {
public:
  SyncEvents(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnSynchronizationFinished() override { Add("finished"); }
  void OnSynchronizationError(zarn::FailureReason reason) override {
    Add("error " + std::to_string(static_cast<int>(reason)));
  }
  void OnSynchronizationConflict(const zarn::Time&, const zarn::Time&) override { Add("conflict"); }
  void OnSynchronizationQuotaExceeded(const QuotaExceededDetails&) override { Add("quota"); }
  void OnSynchronizationProgress(std::uint32_t, std::uint32_t) override {}

private:
  void Add(const std::string& event) { log_.push_back(name_ + ": " + event); }
  std::vector<std::string>& log_;
  std::string name_;
};

class ShareEvents : public common::IShareFileListener {
public:
  explicit ShareEvents(std::vector<std::string>& log) : log_(log) {}
  void OnShareFileSuccess(const std::string& file, const common::SharedFileID&) override {
    log_.push_back("shared " + file);
  }
  void OnShareFileFailure(const std::string& file, zarn::FailureReason reason) override {
    log_.push_back("share " + file + " failed " + std::to_string(static_cast<int>(reason)));
  }

private:
  std::vector<std::string>& log_;
};

class SignInOutcome : public zarn::IAuthInternalListener {
public:
  void OnAuthSuccess() override { done = true; }
  void OnAuthFailureConnectionFailure() override {}
  void OnAuthFailureNoLicense() override {}
  void OnAuthFailureInvalidCredentials() override {}
  void OnAuthFailureAccountNotRegistered(const std::string&) override {}
  void OnAuthFailureUnspecifiedReason(const zarn::RetryHint&) override {}
  bool done = false;
};

class RefusingStorageClient : public IStorageClient {
public:
  bool Synchronize(const std::shared_ptr<CommunicationServiceContext>&, const std::vector<StorageMetadata>&,
                   std::uint64_t, const SynchronizationOptions&,
                   std::shared_ptr<IStorageClientSynchronizeListener>) override {
    return false;
  }
  bool AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>&) override { return false; }
  void ShareFile(const std::shared_ptr<CommunicationServiceContext>&, const zarn::Path&, const common::FileSpecifier&,
                 std::shared_ptr<common::IShareFileListener>) override {}
};

// The service's application with its main loop, the cloud services on the shared test backend,
// and the desktop user's context; games get contexts cloned from it.
class StorageClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string endpoint =
        R"({"host": "127.0.0.1", "ssl": false, "port": )" + std::to_string(backend.port()) + "}";
    test_support::writeTextFile(folder.path() / "TavrelCommunicationService.json",
                                R"({"content": {"auth_web_api": )" + endpoint + R"(, "file_storage_web_api": )" +
                                    endpoint + R"(, "file_sharing_web_api": )" + endpoint + "}}");
    ASSERT_TRUE(application.Initialize("1234", "secret", folder.path().string()));
    const auto configuration = application.GetConfiguration();
    context = std::make_shared<CommunicationServiceContext>("1234", "secret");
    context->Initialize(application.GetLoggerRoot(), configuration->GetHttpClientConfiguration(),
                        configuration->GetApplicationInfo(), application.GetRandom());
    const common::UserID user(common::EntityID(common::EntityID::USER, 1001));
    context->SetUserIdentityProvider(std::make_shared<common::StaticUserIdentityProvider>(user));
    context->SetCommunicationServiceImpl(
        std::make_shared<StaticUserDataCommunicationServiceImpl>(application.GetLoggerRoot(), "token", user, "player"));
    context->Configure(configuration->GetEndpointProvider());
    backend.route("*", "/token", CannedResponse{.body = kSignedIn});
    fs::create_directories(Saves());
  }
  void TearDown() override {
    context.reset();
    Application::Clean();
  }

  fs::path Saves() const { return folder.path() / "saves"; }
  std::vector<StorageMetadata> Storages() const { return {StorageMetadata("saves", zarn::Path(Saves().string()))}; }
  static SynchronizationOptions Options() {
    return SynchronizationOptions(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, false, true, false, false);
  }
  std::shared_ptr<SyncEvents> Listener(const std::string& name) { return std::make_shared<SyncEvents>(events, name); }
  bool PumpUntil(const std::function<bool()>& done) {
    return zarn::testing::PumpUntil(*application.GetDataProcessorManager(), done, std::chrono::seconds(20));
  }
  // A game's context signed in, as the authorizing client leaves it before the hand-over.
  std::shared_ptr<CommunicationServiceContext> SignedIn(const std::string& clientId) {
    auto game = context->CloneForCredentials(clientId, "s");
    auto outcome = std::make_shared<SignInOutcome>();
    game->GetAuthClient()->SignInWithRefreshToken("token", false, zarn::AuthScopes(), false, outcome);
    EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
    return game;
  }
  fs::path StorageDatabase(const std::string& clientId) const {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "ZARN.com/Tavrel/Applications" / clientId /
           "Storage/Users/1001/storage.db";
  }

  test_support::TestBackend backend;
  test_support::TemporaryFolder folder;
  Application& application = Application::GetMutableInstance();
  std::shared_ptr<CommunicationServiceContext> context;
  std::vector<std::string> events;
};

TEST_F(StorageClientTest, SynchronisationsRunOneAtATimeInArrivalOrder) {
  auto first = backend.cloudStorageRoutes("/v1/1001/first");
  first->put("saves/slot.sav", "cloud");
  backend.cloudStorageRoutes("/v1/1001/second");
  const auto game = SignedIn("first");
  const auto other = SignedIn("second");
  const auto& storage = context->GetStorageClient();

  EXPECT_TRUE(storage->Synchronize(game, Storages(), 7, Options(), Listener("first")));
  EXPECT_FALSE(storage->Synchronize(game, Storages(), 7, Options(), Listener("refused")));
  EXPECT_TRUE(storage->Synchronize(other, Storages(), 7, Options(), Listener("second")));
  EXPECT_TRUE(storage->AbortSynchronization(other));
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));

  EXPECT_EQ(events, (std::vector<std::string>{"first: finished", "second: error 10"}));
  EXPECT_EQ(test_support::readTextFile(Saves() / "slot.sav"), "cloud");
  EXPECT_TRUE(fs::exists(StorageDatabase("first")));
  EXPECT_FALSE(fs::exists(StorageDatabase("second"))) << "an aborted synchronisation never opens storage.db";
}

TEST_F(StorageClientTest, AMissingFolderFailsBeforeAnyRequestAndADestroyedClientReportsEveryListedOperation) {
  const auto game = context->CloneForCredentials("first", "s");
  auto storages = Storages();
  storages.emplace_back("gone", zarn::Path((folder.path() / "gone").string()));
  const auto& storage = context->GetStorageClient();
  ASSERT_TRUE(storage->Synchronize(game, storages, 7, Options(), Listener("missing")));
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"missing: error 0"});
  EXPECT_TRUE(backend.requests("/v1/1001/first").empty());

  events.clear();
  auto own = std::make_unique<StorageClient>(application.GetLoggerRoot(), application.GetDataProcessorManager().get(),
                                             application.GetScheduler().get(), application.GetListenerRegistry(),
                                             context->GetUserIdentityProvider());
  ASSERT_TRUE(own->Synchronize(game, Storages(), 7, Options(), Listener("queued")));
  own->ShareFile(game, zarn::Path(Saves().string()), common::FileSpecifier("__default", "shot.png"),
                 std::make_shared<ShareEvents>(events));
  own.reset();
  EXPECT_EQ(events, (std::vector<std::string>{"queued: error 10", "share __default/shot.png failed 10"}));
}

TEST_F(StorageClientTest, AFailedListingTakesTheOfflineBranchAndEndsWithItsReason) {
  backend.route("GET", "/v1/1001/first", CannedResponse{.status = 503});
  test_support::writeTextFile(Saves() / "local.sav", "never sent");
  const auto game = SignedIn("first");
  ASSERT_TRUE(context->GetStorageClient()->Synchronize(game, Storages(), 7, Options(), Listener("offline")));
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"offline: error 0"});
  for (const auto& request : backend.requests()) {
    EXPECT_FALSE(request.path.starts_with("/v1/1001/first/")) << "nothing transferred: " << request.path;
  }
  EXPECT_TRUE(fs::exists(Saves() / "local.sav"));
}

TEST_F(StorageClientTest, TheAuthorizingClientEndsEverySynchronisationWithOneReport) {
  backend.cloudStorageRoutes("/v1/1001/first");
  const std::shared_ptr<zarn::LifeMark> lifeMark;
  const auto start = [&](const std::shared_ptr<CommunicationServiceContext>& game, const std::string& name) {
    auto authorizing = AuthorizingStorageClient::Create(application.GetLoggerRoot(), game, lifeMark);
    EXPECT_TRUE(authorizing->Synchronize(game, Storages(), 7, Options(), Listener(name)));
    return authorizing;
  };

  // The hand-over refused by the storage client, then a sign-in that throws because the game's
  // client is signed in by then.
  const auto refusing = context->CloneForCredentials("first", "s");
  refusing->SetStorageClient(std::make_shared<RefusingStorageClient>());
  start(refusing, "refused hand-over");
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 1; }));
  start(refusing, "signed in already");
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 2; }));

  // An abort while signing in is reported at once, and the late sign-in changes nothing.
  backend.route("*", "/token", CannedResponse{.body = kSignedIn, .delay = std::chrono::milliseconds(300)});
  const auto aborted = context->CloneForCredentials("first", "s");
  auto authorizing = start(aborted, "aborted");
  EXPECT_TRUE(authorizing->AbortSynchronization(aborted));
  EXPECT_EQ(events.size(), 3u);
  EXPECT_FALSE(authorizing->Synchronize(aborted, Storages(), 7, Options(), Listener("again")));

  backend.route("*", "/token", CannedResponse{.status = 400, .body = R"({"error":"invalid_grant"})"});
  start(context->CloneForCredentials("first", "s"), "refused sign-in");
  ASSERT_TRUE(PumpUntil([&] { return events.size() == 4; }));

  EXPECT_EQ(events, (std::vector<std::string>{"refused hand-over: error 0", "signed in already: error 0",
                                              "aborted: error 10", "refused sign-in: error 2"}));
  EXPECT_TRUE(backend.requests("/v1/1001/first").empty());
  EXPECT_THROW(authorizing->ShareFile(aborted, zarn::Path(Saves().string()), common::FileSpecifier("a", "b"), nullptr),
               zarn::RuntimeError);
}

}  // namespace
}  // namespace tavrel::communication_service
