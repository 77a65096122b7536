#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service_message_interchange/comm_service_socket_reactor.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange::internals {
namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class Reactor : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    client.connect(listener.address());
    peer = listener.acceptConnection();
    QObject::connect(&reactor, &CommServiceSocketReactor::socketClosed, [this] { ++closed; });
    QObject::connect(&reactor, &CommServiceSocketReactor::socketReadable, [this] {
      char bytes[16];
      std::lock_guard lock(connectionLock);
      const int read = client.receiveBytes(bytes, sizeof bytes);
      received += read;
      if (throwOnRead) throw std::runtime_error("reader failed");
    });
    QObject::connect(&reactor, &CommServiceSocketReactor::socketWritable, [this] { ++writable; });
  }

  void TearDown() override { reactor.stop(); }

  std::recursive_timed_mutex connectionLock;
  Poco::Net::StreamSocket client;
  Poco::Net::StreamSocket peer;
  CommServiceSocketReactor reactor{connectionLock, client};
  std::atomic<int> closed{0};
  std::atomic<int> received{0};
  std::atomic<int> writable{0};
  std::atomic<bool> throwOnRead{false};
};

TEST_F(Reactor, ReadableWritableAndClosedAreReported) {
  reactor.start();
  EXPECT_TRUE(reactor.isRunning());
  peer.sendBytes("abc", 3);
  EXPECT_TRUE(eventually([&] { return received == 3; }));
  ASSERT_TRUE(reactor.enableSocketWritableNotificationOnce());
  EXPECT_TRUE(eventually([&] { return writable == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(writable, 1);  // once per arming
  peer.close();
  EXPECT_TRUE(eventually([&] { return closed == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(closed, 1);
}

TEST_F(Reactor, ExceptionsOfTheReaderAreLoggedAndTheReactorGoesOn) {
  test_support::LogCapture log;
  throwOnRead = true;
  reactor.start();
  peer.sendBytes("x", 1);
  EXPECT_TRUE(eventually([&] {
    return log.lines().find("Unhandled exception in CommServiceSocketReactor::onSocketReadable: reader failed") !=
           std::string::npos;
  }));
  throwOnRead = false;
  peer.sendBytes("yz", 2);
  EXPECT_TRUE(eventually([&] { return received == 3; }));
}

TEST_F(Reactor, StoppedReactorRefusesArmingAndSecondStop) {
  reactor.start();
  reactor.stop();
  EXPECT_FALSE(reactor.isRunning());
  test_support::LogCapture log;
  EXPECT_FALSE(reactor.enableSocketWritableNotificationOnce());
  reactor.stop();
  EXPECT_NE(log.lines().find("Trying to add a handler to non-existing socket reactor!"), std::string::npos);
  EXPECT_NE(log.lines().find("Trying to remove handlers from non-existing socket reactor!"), std::string::npos);
  // Restartable for the next connection.
  reactor.start();
  peer.sendBytes("a", 1);
  EXPECT_TRUE(eventually([&] { return received == 1; }));
}

}  // namespace
}  // namespace tavrel::service_message_interchange::internals
