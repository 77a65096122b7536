#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "authentication/online_state_monitor.h"
#include "service_message_interchange/comm_service_connection.h"
#include "tests/support/framed_test_peer.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange::internals {
namespace {

using namespace std::chrono_literals;
using protocols::Frame;
using test_support::FramedTestPeer;

class SignedIn : public authentication::UserOnlineState {
public:
  bool isUserLoggedIn() const override { return signedIn; }
  bool isUserLoggedInAndOnline() const override { return signedIn; }
  bool isOffline() const override { return false; }
  std::atomic<bool> signedIn{true};
};

class RecordingLauncher : public ServiceLauncher {
public:
  RecordingLauncher(std::atomic<int>& asService, std::atomic<int>& asProcess)
      : ServiceLauncher(nullptr), asService_(asService), asProcess_(asProcess) {}
  bool startAsService() override { return ++asService_ > 0; }
  bool startAsProcess() override { return ++asProcess_ > 0; }
  void stop() override {}
  bool isRunning() override { return false; }

private:
  std::atomic<int>& asService_;
  std::atomic<int>& asProcess_;
};

bool connectionEventually(const std::function<bool()>& condition) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class Connection : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override { makeConnection(peer.port()); }

  void makeConnection(std::uint16_t port, std::uint8_t attempts = 10, std::chrono::milliseconds timeout = 1500ms) {
    connection = std::make_unique<CommServiceConnection>(std::make_unique<RecordingLauncher>(asService, asProcess),
                                                         online, port, timeout, attempts);
    QObject::connect(connection.get(), &CommServiceConnection::requestFailed,
                     [this](SequenceNumberType oseq, const std::string& name) {
                       std::lock_guard lock(mutex);
                       failed.emplace_back(oseq, name);
                     });
    QObject::connect(connection.get(), &CommServiceConnection::requestSucceeded,
                     [this](SequenceNumberType oseq, const std::string&) {
                       std::lock_guard lock(mutex);
                       succeeded.push_back(oseq);
                     });
    QObject::connect(connection.get(), &CommServiceConnection::connected, [this] { ++connectedCount; });
    QObject::connect(connection.get(), &CommServiceConnection::disconnected, [this] { ++disconnectedCount; });
    QObject::connect(connection.get(), &CommServiceConnection::connectingFailed,
                     [this](const error_handling::TracedError&) { ++connectingFailedCount; });
    QObject::connect(connection.get(), &CommServiceConnection::messageReceived,
                     [this](const Header&, const std::vector<char>&) { ++notifications; });
  }

  void TearDown() override {
    if (connection) connection->stop(false);
  }

  std::size_t failedCount() {
    std::lock_guard lock(mutex);
    return failed.size();
  }

  FramedTestPeer peer;
  SignedIn online;
  std::atomic<int> asService{0};
  std::atomic<int> asProcess{0};
  std::unique_ptr<CommServiceConnection> connection;
  std::mutex mutex;
  std::vector<std::pair<SequenceNumberType, std::string>> failed;
  std::vector<SequenceNumberType> succeeded;
  std::atomic<int> connectedCount{0};
  std::atomic<int> disconnectedCount{0};
  std::atomic<int> connectingFailedCount{0};
  std::atomic<int> notifications{0};
};

TEST_F(Connection, RejectedRequestIsResentUnderNewNumbersThenFailsOnce) {
  peer.setHandler([](FramedTestPeer& self, const Frame& frame) { self.answer(frame, Header::INTERNAL_ERROR); });
  EXPECT_EQ(connection->queueStartGameSessionRequest(1, fundamentals::OverlaySupport::Enabled, 1500ms, 3), 0u);
  connection->start();
  ASSERT_TRUE(connection->isConnected());
  EXPECT_EQ(connectedCount, 1);
  const SequenceNumberType original =
      connection->queueStartGameSessionRequest(1234, fundamentals::OverlaySupport::Enabled, 1500ms, 3);
  ASSERT_NE(original, 0u);
  ASSERT_TRUE(connectionEventually([&] { return failedCount() == 1; }));
  const auto frames = peer.frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].header.oseq(), original);
  std::set<std::uint32_t> numbers;
  for (const auto& frame : frames) numbers.insert(frame.header.oseq());
  EXPECT_EQ(numbers.size(), 4u);
  // The coordinator must not report the rejected transmissions again at their time-out.
  std::this_thread::sleep_for(1600ms);
  connection->clearTimedOutRequests();
  std::lock_guard lock(mutex);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], std::make_pair(original, std::string("StartGameSessionRequest")));
}

TEST_F(Connection, AcceptedAndSilentRequestsAndNotifications) {
  peer.setHandler([](FramedTestPeer& self, const Frame& frame) {
    if (frame.header.type() == cs::CONFIGURE_ENVIRONMENT_REQUEST) self.answer(frame, Header::ACCEPTED);
  });
  connection->start();
  const auto accepted =
      connection->queueConfigureEnvironmentRequest(cs::REGION_WORLD_WIDE, cs::ENVIRONMENT_TEST, 1500ms, 0);
  EXPECT_EQ(connection->queueGameJoinRequestNotification(7, "client", "join"), 0u);
  const auto silent = connection->queueAbortStorageSynchronizationRequest("client", 100ms, 1);
  ASSERT_TRUE(peer.waitForFrames(3));
  ASSERT_TRUE(connectionEventually([&] {
    std::lock_guard lock(mutex);
    return succeeded.size() == 1;
  }));
  EXPECT_EQ(succeeded[0], accepted);
  EXPECT_FALSE(peer.frames()[1].header.has_oseq() && peer.frames()[1].header.oseq() != 0);
  // No answer: one resend after the time-out, then one failure.
  std::this_thread::sleep_for(150ms);
  connection->clearTimedOutRequests();
  ASSERT_TRUE(peer.waitForFrames(4));
  std::this_thread::sleep_for(150ms);
  connection->clearTimedOutRequests();
  ASSERT_TRUE(connectionEventually([&] { return failedCount() == 1; }));
  EXPECT_EQ(failed[0].first, silent);

  // A notification from the service reaches the owner.
  Header header;
  header.set_sort(cs::MESSAGE_SORT);
  header.set_type(cs::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION);
  cs::StorageSynchronizationSuccessNotification message;
  message.set_client_id("client");
  peer.send(protocols::writeFrame(header, message));
  EXPECT_TRUE(connectionEventually([&] { return notifications == 1; }));
}

TEST_F(Connection, UnknownAndUnreadableRequestsFromTheServiceAreAnswered) {
  connection->start();
  ASSERT_TRUE(peer.waitForConnections(1));
  Header unknown;
  unknown.set_sort(cs::MESSAGE_SORT);
  unknown.set_type(77);
  unknown.set_oseq(5);
  Header overlay;
  overlay.set_sort(ov::MESSAGE_SORT);
  overlay.set_type(ov::OVERLAY_FRONTEND_INIT_DATA_REQUEST);
  overlay.set_oseq(6);
  peer.send(protocols::writeFrame(unknown, std::string_view()) +
            protocols::writeFrame(overlay, std::string_view("\xff\xff", 2)));
  ASSERT_TRUE(peer.waitForFrames(2));
  auto frames = peer.frames();
  std::sort(frames.begin(), frames.end(),
            [](const Frame& a, const Frame& b) { return a.header.rseq() < b.header.rseq(); });
  EXPECT_EQ(frames[0].header.rseq(), 5u);
  EXPECT_EQ(frames[0].header.code(), Header::NOT_IMPLEMENTED);
  EXPECT_EQ(frames[0].header.type(), 0u);
  EXPECT_EQ(frames[0].header.description(), "[sort -- 1, type -- 77]: unknown request");
  EXPECT_EQ(frames[1].header.rseq(), 6u);
  EXPECT_EQ(frames[1].header.code(), Header::BAD_REQUEST);
  EXPECT_EQ(frames[1].header.type(), 3u);
  EXPECT_EQ(frames[1].header.description(), "OverlayFrontendInitDataRequest: parsing error");
}

TEST_F(Connection, CloseMidFrameReconnectsAndDropsPendingRequestsWithOneFailureEach) {
  connection->start();
  const auto pending = connection->queueStartGameSessionRequest(9, fundamentals::OverlaySupport::Disabled, 60s, 5);
  ASSERT_TRUE(peer.waitForFrames(1));
  Header header;
  header.set_sort(cs::MESSAGE_SORT);
  header.set_type(cs::STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION);
  header.set_size(100);
  peer.send(protocols::writeFrame(header, std::string_view()).substr(0, 4));
  peer.closeConnection();
  ASSERT_TRUE(peer.waitForConnections(2));
  ASSERT_TRUE(connectionEventually([&] { return connectedCount == 2 && connection->isConnected(); }));
  EXPECT_GE(disconnectedCount, 1);
  ASSERT_TRUE(connectionEventually([&] { return failedCount() == 1; }));
  EXPECT_EQ(failed[0].first, pending);
}

TEST_F(Connection, SignedOutUserAndStopRefuseMessages) {
  connection->start();
  online.signedIn = false;
  EXPECT_EQ(connection->queueSubscribeTopicRequest("topic", 1500ms, 1), 0u);
  online.signedIn = true;
  connection->stop(true);
  EXPECT_FALSE(connection->isConnected());
  EXPECT_EQ(connection->queueSubscribeTopicRequest("topic", 1500ms, 1), 0u);
  connection->start();
  EXPECT_TRUE(connection->isConnected());
}

TEST_F(Connection, TenthReconnectAttemptStartsAPlainProcessThenGivesUp) {
  connection.reset();
  FramedTestPeer* none = nullptr;
  (void)none;
  // A port nobody listens on: take one and free it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  makeConnection(ntohs(address.sin_port), 10, 60ms);
  connection->start();
  ASSERT_TRUE(connectionEventually([&] { return connectingFailedCount == 1; }));
  EXPECT_EQ(asService, 10);  // the first start and nine attempts
  EXPECT_EQ(asProcess, 1);
  EXPECT_FALSE(connection->isConnected());
}

TEST_F(Connection, ListenerOfAnotherUserIsNotConnectedTo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run a listener as another user";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The socket belongs to whoever creates it.
    if (::setuid(65534) != 0) ::_exit(1);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ::_exit(1);
    const std::uint16_t port = ntohs(address.sin_port);
    (void)!::write(ready[1], &port, sizeof port);
    for (;;) {
      const int client = ::accept(fd, nullptr, nullptr);
      char byte;
      if (client >= 0 && ::recv(client, &byte, 1, 0) > 0) ::_exit(3);  // something was sent to us
    }
  }
  std::uint16_t port = 0;
  ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  EXPECT_FALSE(listenerOwnedByCurrentUser(port));
  EXPECT_TRUE(listenerOwnedByCurrentUser(peer.port()));
  connection.reset();
  makeConnection(port, 1, 100ms);
  connection->start();
  EXPECT_TRUE(connectionEventually([&] { return connectingFailedCount == 1; }));
  EXPECT_FALSE(connection->isConnected());
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);  // still waiting: nothing was sent
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace tavrel::service_message_interchange::internals
