#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "platform/reachability/reachability.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::common {
namespace {

using test_support::CannedResponse;
using test_support::TestBackend;

class SignInRecorder : public zarn::IAuthInternalListener {
public:
  void OnAuthSuccess() override { outcome = "signed in"; }
  void OnAuthFailureConnectionFailure() override { outcome = "no connection"; }
  void OnAuthFailureNoLicense() override { outcome = "no license"; }
  void OnAuthFailureInvalidCredentials() override { outcome = "invalid credentials"; }
  void OnAuthFailureAccountNotRegistered(const std::string&) override { outcome = "not registered"; }
  void OnAuthFailureUnspecifiedReason(const zarn::RetryHint&) override { outcome = "unspecified"; }
  std::string outcome;
};

std::string TokenReply(const std::string& userMember) {
  return R"({"session_id":"5","access_token":"a","refresh_token":"r","expires_in":3600)" + userMember + "}";
}

TEST(TavrelAuthenticatedHttpClientTest, TheUserIdentityComesFromEachTokenReply) {
  test_support::TemporaryFolder routes;
  test_support::writeTextFile(routes.path() / "route",
                              "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t01\t0003\n");
  ::setenv(platform::reachability::routeTableVariable, (routes.path() / "route").c_str(), 1);
  TestBackend backend;
  backend.route("GET", "/token",
                std::vector<CannedResponse>{{.body = TokenReply(R"(,"user_id":"12345")")},
                                            {.body = TokenReply("")},
                                            {.body = TokenReply(R"(,"user_id":12345)")}});
  auto root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::DataProcessorManager manager;
  zarn::Scheduler scheduler(&manager, &zarn::TimeProvider::GetInstance());
  zarn::threading::DefaultThreadFactory threads;
  auto random = std::make_shared<zarn::Random>();
  auto http = std::make_shared<zarn::ThreadedHttpClient>(threads, root, &manager, zarn::ApplicationInfo("S", "1", {}),
                                                         zarn::HttpClientConfiguration(), random, std::nullopt);
  auto client = TavrelAuthenticatedHttpClient::Create(
      root, &manager, "client", "secret", http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()),
      std::make_shared<zarn::GenericListenerRegistry>(root), &scheduler, random);
  EXPECT_EQ(client->GetUserIdentity(), UserID::NULL_ID);

  auto recorder = std::make_shared<SignInRecorder>();
  client->SignInWithPassword("me", "pw", zarn::AuthScopes(), recorder);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !recorder->outcome.empty(); }));
  EXPECT_EQ(recorder->outcome, "signed in");
  EXPECT_EQ(client->GetUserIdentity().GetType(), EntityID::USER);
  EXPECT_EQ(client->GetUserIdentity().ToString(), "12345");

  const StaticUserIdentityProvider fixed(client->GetUserIdentity());
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (client->IsAuthenticated()) client->SignOut();
    recorder->outcome.clear();
    client->SignInWithPassword("me", "pw", zarn::AuthScopes(), recorder);
    ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !recorder->outcome.empty(); }));
    // Without a readable "user_id" the reply cannot be used, and the user stays.
    EXPECT_EQ(recorder->outcome, "unspecified");
    EXPECT_EQ(client->GetUserIdentity().ToString(), "12345");
  }
  EXPECT_EQ(fixed.GetUserIdentity().GetRealID(), 12345u);
  ::unsetenv(platform::reachability::routeTableVariable);
}

}  // namespace
}  // namespace tavrel::common
