#include "communication_service/service/communication_service_context.h"

#include <gtest/gtest.h>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/storage_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

class CommunicationServiceContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(application.Initialize("1234", "secret", folder.string()));
    const auto configuration = application.GetConfiguration();
    context = std::make_shared<CommunicationServiceContext>("1234", "secret");
    context->Initialize(application.GetLoggerRoot(), configuration->GetHttpClientConfiguration(),
                        configuration->GetApplicationInfo(), application.GetRandom());
    context->SetUserIdentityProvider(std::make_shared<common::StaticUserIdentityProvider>(
        common::UserID(common::EntityID(common::EntityID::USER, 46))));
    context->SetCommunicationServiceImpl(std::make_shared<StaticUserDataCommunicationServiceImpl>(
        application.GetLoggerRoot(), "token", common::UserID(common::EntityID(common::EntityID::USER, 46)), "player"));
    context->Configure(configuration->GetEndpointProvider());
  }
  void TearDown() override {
    context.reset();
    Application::Clean();
  }

  test_support::TemporaryFolder folder;
  Application& application = Application::GetMutableInstance();
  std::shared_ptr<CommunicationServiceContext> context;
};

TEST_F(CommunicationServiceContextTest, ClonesShareTheManagersButNotTheirSignIn) {
  auto first = context->CloneForCredentials("game", "game-secret");
  auto second = context->CloneForCredentials("game", "game-secret");
  EXPECT_EQ("game", first->GetClientID());
  EXPECT_NE(first->GetAuthClient(), second->GetAuthClient());
  EXPECT_NE(context->GetAuthClient(), first->GetAuthClient());
  EXPECT_EQ(context->GetRawHttpClient(), first->GetRawHttpClient());
  EXPECT_EQ(context->GetStorageClient(), second->GetStorageClient());
  EXPECT_EQ(context->GetSynchronizationContextManager(), second->GetSynchronizationContextManager());
  EXPECT_EQ(context->GetUserIdentityProvider(), first->GetUserIdentityProvider());
  EXPECT_EQ(context->GetCommunicationServiceImpl(), first->GetCommunicationServiceImpl());
  EXPECT_FALSE(first->HasBrokerProxy());
  EXPECT_NE(context->GetLoggerRoot(), first->GetLoggerRoot());

  const auto storage = context->GetStorageClient();
  const auto auth = context->GetAuthClient();
  context->Configure(application.GetConfiguration()->GetEndpointProvider());
  EXPECT_EQ(storage, context->GetStorageClient());
  EXPECT_NE(auth, context->GetAuthClient());
}

TEST_F(CommunicationServiceContextTest, SynchronisationContextsAndTheAuthorizingStorageClientAreHeldWeakly) {
  auto synchronisation = context->GetSynchronizationContextManager()->CreateContext("game", "game-secret");
  ASSERT_TRUE(synchronisation);
  EXPECT_EQ(synchronisation, context->GetSynchronizationContextManager()->GetContext("game"));
  synchronisation.reset();
  EXPECT_FALSE(context->GetSynchronizationContextManager()->GetContext("game"));

  auto storage =
      std::make_shared<StorageClient>(application.GetLoggerRoot(), application.GetDataProcessorManager().get(),
                                      application.GetScheduler().get(), application.GetListenerRegistry(), nullptr);
  context->SetAuthorizingStorageClient(storage);
  EXPECT_EQ(storage, context->GetAuthorizingStorageClient());
  storage.reset();
  EXPECT_FALSE(context->GetAuthorizingStorageClient());
}

class NoteResponse : public zarn::IHttpClient::IResponseListener {
public:
  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse&) override { done = true; }
  void OnError(const zarn::HttpRequest&) override { done = true; }
  bool done = false;
};

TEST_F(CommunicationServiceContextTest, RequestsCarryTheSyncMarkerAndTheInstallationSource) {
  test_support::TestBackend backend;
  backend.route("GET", "/ping", test_support::CannedResponse{.status = 204});
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::GET);
  request.SetEndpoint(zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()));
  request.SetResource(std::string("/ping"));
  auto listener = std::make_shared<NoteResponse>();
  context->GetRawHttpClient()->SendRequest(request, listener, nullptr);
  ASSERT_TRUE(zarn::testing::PumpUntil(*application.GetDataProcessorManager(), [&] { return listener->done; }));
  const std::string agent = backend.requests().at(0).header("User-Agent").value_or("");
  EXPECT_NE(std::string::npos, agent.find("dont_sync_marker/true installation_source/zarn")) << agent;
}

}  // namespace
}  // namespace tavrel::communication_service
