#pragma once
// The common ground of the backend-client tests: a threaded HTTP client on a main loop, the
// listener registry, the shared local test backend, and `Outcome`, which runs one operation and
// waits for the event its listener records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/test_backend.h"

namespace tavrel::common::testing {

class BackendClientTest : public ::testing::Test {
protected:
  // The last event recorded once `call` has been answered.
  std::string Outcome(std::vector<std::string>& events, const std::function<void()>& call) {
    const std::size_t before = events.size();
    call();
    EXPECT_TRUE(zarn::testing::PumpUntil(manager, [&] { return events.size() > before; }));
    return events.size() > before ? events.back() : std::string();
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::DataProcessorManager manager;
  zarn::threading::DefaultThreadFactory threads;
  std::shared_ptr<zarn::ThreadedHttpClient> http = std::make_shared<zarn::ThreadedHttpClient>(
      threads, root, &manager, zarn::ApplicationInfo("S", "1", {}), zarn::HttpClientConfiguration(),
      std::make_shared<zarn::Random>(), std::nullopt);
  std::shared_ptr<zarn::GenericListenerRegistry> registry = std::make_shared<zarn::GenericListenerRegistry>(root);
  test_support::TestBackend backend;
};

}  // namespace tavrel::common::testing
