#pragma once
// The gameplay service of the tests: the shared local test backend behind a real gameplay HTTP
// client (the backend-client test ground), a scheduler on a fake clock in its main loop, the running application's
// configuration and a real "gameplay.db".

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "communication_service/service/application.h"
#include "communication_service/service/tests/gameplay_file.h"
#include "communication_service/tavrel_common/gameplay_http_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/tavrel_common/tests/backend_client_test.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"

namespace tavrel::communication_service::testing {

inline constexpr std::uint64_t kGameplayUser = (std::uint64_t{2} << 56) | 5678;

class GameplayBackendTest : public common::testing::BackendClientTest {
protected:
  void SetUp() override {
    test_support::writeTextFile(configFolder.path() / "TavrelCommunicationService.json",
                                R"({"content": {"synchronization_delay": "15 s"}})");
    ASSERT_TRUE(Application::GetMutableInstance().Initialize("1234", "secret", configFolder.string()));
  }
  void TearDown() override { Application::Clean(); }

  // The backend paths of the test user's rows.
  static std::string Mine(const std::string& rest) { return "/clients/1234/users/5678/" + rest; }
  std::size_t Sent(const std::string& path) const { return backend.requests(path).size(); }
  bool PumpUntil(const std::function<bool()>& done) { return zarn::testing::PumpUntil(manager, done); }
  // Moves the clock and gives the main loop a pass.
  void Advance(std::uint64_t seconds) {
    clock.Advance(seconds * zarn::testing::kSecond);
    manager.ProcessData();
  }

  test_support::TemporaryFolder configFolder;
  GameplayFile gameplay;
  zarn::testing::FakeTimeProvider clock{zarn::testing::kMay1st};
  zarn::Scheduler scheduler{&manager, &clock};
  std::shared_ptr<common::GameplayHttpClient> client = std::make_shared<common::GameplayHttpClient>(
      root, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
      std::make_shared<common::StaticUserIdentityProvider>(common::UserID(kGameplayUser)), "1234", "en-US");
};

}  // namespace tavrel::communication_service::testing
