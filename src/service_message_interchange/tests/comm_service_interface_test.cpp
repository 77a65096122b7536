#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "authentication/online_state_monitor.h"
#include "service_message_interchange/comm_service_connection.h"
#include "service_message_interchange/comm_service_interface.h"
#include "tests/support/framed_test_peer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_message_interchange {
namespace {

using namespace std::chrono_literals;
using protocols::Frame;
using test_support::FramedTestPeer;

class AlwaysSignedIn : public authentication::UserOnlineState {
public:
  bool isUserLoggedIn() const override { return true; }
  bool isUserLoggedInAndOnline() const override { return true; }
  bool isOffline() const override { return false; }
};

class RunningService : public internals::ServiceLauncher {
public:
  RunningService() : ServiceLauncher(nullptr) {}
  bool startAsService() override { return true; }
  bool startAsProcess() override { return true; }
  void stop() override {}
  bool isRunning() override { return true; }
};

// The file's JSON text without its layout.
std::string compactText(const std::filesystem::path& file) {
  std::string text = test_support::readTextFile(file);
  std::erase_if(text, [](char character) { return character == ' ' || character == '\n' || character == '\t'; });
  return text;
}

class Interface : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }
  void SetUp() override {
    QObject::connect(&link, &AbstractCommServiceInterface::synchronizationFailedReceived,
                     [this](const std::string& id, CloudSyncResult result, auto conflict, auto quota) {
                       std::vector<std::uint64_t> quotaMembers;
                       if (quota)
                         quotaMembers = {quota->quota, quota->quotaUsed, quota->bytesToUpload, quota->requiredUploads};
                       failures.push_back({id, result, conflict.has_value(), quotaMembers});
                     });
    QObject::connect(&link, &AbstractCommServiceInterface::pusherMessageReceived,
                     [this](const std::string& topic, const std::string&, auto id) {
                       topics.push_back(topic + (id ? ":" + std::to_string(*id) : ""));
                     });
    QObject::connect(&link, &AbstractCommServiceInterface::connected, [this] { ++connectedSignals; });
    QObject::connect(&link, &AbstractCommServiceInterface::requestSucceeded,
                     [this](SequenceNumberType, const std::string& name) { succeeded.push_back(name); });
  }
  void TearDown() override { link.stop(false); }

  void send(std::uint32_t sort, std::uint32_t type, const google::protobuf::MessageLite& message) {
    Header header;
    header.set_sort(sort);
    header.set_type(type);
    peer.send(protocols::writeFrame(header, message));
  }

  bool drainUntil(const std::function<bool()>& condition) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      link.serviceCalls();
      if (condition()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  struct Failure {
    std::string clientId;
    CloudSyncResult result;
    bool conflict;
    std::vector<std::uint64_t> quota;
  };

  FramedTestPeer peer;
  AlwaysSignedIn online;
  CommServiceInterface link{std::make_unique<RunningService>(), online, peer.port()};
  std::vector<Failure> failures;
  std::vector<std::string> topics;
  std::vector<std::string> succeeded;
  int connectedSignals = 0;
};

TEST_F(Interface, StartWritesTheConfigurationAndConfiguresTheEnvironment) {
  test_support::TemporaryFolder folder;
  const auto config = folder.path() / "communication_config.json";
  test_support::writeTextFile(config, R"({"keep": 1, "region": "old"})");
  peer.setHandler([](FramedTestPeer& self, const Frame& frame) { self.answer(frame, Header::OK); });
  link.start(config.string(), "China", "production");
  const std::string written = compactText(config);
  EXPECT_NE(written.find(R"("keep")"), std::string::npos);
  EXPECT_NE(written.find(R"("region":"China")"), std::string::npos);
  EXPECT_NE(written.find(R"("environmentType":"production")"), std::string::npos);
  ASSERT_TRUE(peer.waitForFrames(1));
  cs::ConfigureEnvironmentRequest request;
  ASSERT_TRUE(request.ParseFromString(peer.frames()[0].content));
  EXPECT_EQ(request.region(), cs::REGION_CHINA);
  EXPECT_EQ(request.environment_type(), cs::ENVIRONMENT_PRODUCTION);
  // Nothing is emitted before the owner asks.
  EXPECT_EQ(connectedSignals, 0);
  EXPECT_TRUE(drainUntil([&] { return succeeded.size() == 1; }));
  EXPECT_EQ(connectedSignals, 1);

  test_support::writeTextFile(config, "not json");
  setupCommServiceConfiguration(config.string(), "Global", "");
  EXPECT_EQ(compactText(config).find("keep"), std::string::npos);
  EXPECT_NE(compactText(config).find(R"("environmentType":"")"), std::string::npos);
}

TEST_F(Interface, EnvironmentTextsMapToTheirRequestValues) {
  struct Case {
    const char* text;
    cs::EnvironmentType value;
  };
  const Case cases[] = {{"prod", cs::ENVIRONMENT_PRODUCTION},
                        {"preprod", cs::ENVIRONMENT_PREPROD},
                        {"test", cs::ENVIRONMENT_TEST},
                        {"Production", cs::ENVIRONMENT_TEST}};
  link.start("", "", "");
  EXPECT_TRUE(link.isConnected());
  for (const auto& [text, value] : cases) {
    link.stop(false);
    const auto before = peer.frames().size();
    link.start("", "Global", text);
    ASSERT_TRUE(peer.waitForFrames(before + 1)) << text;
    cs::ConfigureEnvironmentRequest request;
    ASSERT_TRUE(request.ParseFromString(peer.frames().back().content));
    EXPECT_EQ(request.environment_type(), value) << text;
    EXPECT_EQ(request.region(), cs::REGION_WORLD_WIDE);
  }
}

TEST_F(Interface, NotificationsBecomeSignalsInArrivalOrder) {
  link.start("", "", "");
  ASSERT_TRUE(peer.waitForConnections(1));
  cs::StorageSynchronizationFailureNotification noReason;
  noReason.set_client_id("a");
  noReason.mutable_quota_exceeded_details()->set_quota_bytes(1);
  noReason.mutable_quota_exceeded_details()->set_quota_used_bytes(2);
  noReason.mutable_quota_exceeded_details()->set_required_bytes(3);
  noReason.mutable_quota_exceeded_details()->set_required_uploads(4);
  cs::StorageSynchronizationFailureNotification conflict;
  conflict.set_client_id("b");
  conflict.set_failure_reason(cs::StorageSynchronizationFailureNotification::FAILURE_REASON_CONFLICT);
  conflict.mutable_conflict_details()->set_local_storage_last_modified_host_time(1);
  conflict.mutable_conflict_details()->set_remote_storage_last_modified_host_time(2);
  send(cs::MESSAGE_SORT, cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, noReason);
  send(cs::MESSAGE_SORT, cs::STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION, conflict);
  wb::MessageFromTopic topic;
  topic.set_topic("friends");
  topic.set_content("{}");
  topic.set_id(5);
  send(wb::MESSAGE_SORT, wb::MESSAGE_FROM_TOPIC, topic);
  wb::SubscribeTopicResponse unexpected;
  unexpected.set_topic("other");
  send(wb::MESSAGE_SORT, wb::SUBSCRIBE_TOPIC_RESPONSE, unexpected);
  ASSERT_TRUE(drainUntil([&] { return failures.size() == 2 && topics.size() == 1; }));
  EXPECT_EQ(failures[0].clientId, "a");
  EXPECT_EQ(failures[0].result, CloudSyncResult::UndefinedFailure);
  EXPECT_FALSE(failures[0].conflict);
  EXPECT_EQ(failures[0].quota, (std::vector<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(failures[1].result, CloudSyncResult::Conflict);
  EXPECT_TRUE(failures[1].conflict);
  EXPECT_EQ(topics, std::vector<std::string>{"friends:5"});
}

}  // namespace
}  // namespace tavrel::service_message_interchange
