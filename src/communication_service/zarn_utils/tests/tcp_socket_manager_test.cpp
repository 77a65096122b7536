#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/tcp_socket.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"

namespace zarn {
namespace {

using testing::LoopbackPeer;
using testing::PumpUntil;
using testing::RecordingLoggerRoot;

class ConnectionRecorder : public ITcpSocketManagerListener {
public:
  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool accepted) override {
    transports.push_back(std::static_pointer_cast<TcpSocket>(transport));
    acceptedFlags.push_back(accepted);
  }
  void OnConnectionFailed(const ServiceEndpoint& endpoint) override { failures.push_back(endpoint.ToString()); }

  std::vector<std::shared_ptr<TcpSocket>> transports;
  std::vector<bool> acceptedFlags;
  std::vector<std::string> failures;
};

class TcpSocketManagerTest : public ::testing::Test {
protected:
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return PumpUntil(manager, done, timeout);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(),
                       [&](const auto& line) { return line.message.find(text) != std::string::npos; });
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  testing::FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  TcpSocketManager sockets{"Sockets", root, &manager, &scheduler};
  std::shared_ptr<ConnectionRecorder> recorder = std::make_shared<ConnectionRecorder>();
};

TEST_F(TcpSocketManagerTest, ListensOnNumericEndpointsOnceEach) {
  const ServiceEndpoint endpoint(false, "127.0.0.1", testing::UnusedLoopbackPort());
  EXPECT_TRUE(sockets.StartListening(endpoint, recorder));
  EXPECT_FALSE(sockets.StartListening(endpoint, recorder));
  EXPECT_TRUE(Logged("Listening is already in progress; listenAddress=" + endpoint.ToString()));
  EXPECT_FALSE(sockets.StartListening(ServiceEndpoint(false, "localhost", endpoint.GetPort() + 1), recorder));
  EXPECT_FALSE(sockets.StartListening(ServiceEndpoint(true, "127.0.0.1", endpoint.GetPort() + 1), recorder));
  EXPECT_TRUE(Logged("Listening on TLS is not implemented"));

  sockets.StopListening(endpoint);
  sockets.StopListening(endpoint);
  EXPECT_TRUE(Logged("Unable to stop listening: not listening on specified address"));
  EXPECT_TRUE(sockets.StartListening(endpoint, recorder));  // the port is free again at once
}

TEST_F(TcpSocketManagerTest, AcceptsEachPeerAsANonBlockingRegisteredTransport) {
  const ServiceEndpoint endpoint(false, "127.0.0.1", testing::UnusedLoopbackPort());
  ASSERT_TRUE(sockets.StartListening(endpoint, recorder));
  LoopbackPeer first;
  LoopbackPeer second;
  ASSERT_TRUE(first.ConnectTo(endpoint.GetPort()));
  ASSERT_TRUE(second.ConnectTo(endpoint.GetPort()));
  ASSERT_TRUE(Pump([&] { return recorder->transports.size() == 2; }));
  EXPECT_EQ(recorder->acceptedFlags, (std::vector<bool>{true, true}));

  second.Write("to the second");
  ASSERT_TRUE(Pump([&] { return recorder->transports[1]->GetDataSize() == 13; }));  // registered: read by the loop
  EXPECT_EQ(recorder->transports[0]->GetDataSize(), 0u);
  recorder->transports[0]->Send("to the first");
  manager.ProcessData();
  EXPECT_EQ(first.Read(12), "to the first");
}

TEST_F(TcpSocketManagerTest, ConnectsToAHostNameTryingEachOfItsAddresses) {
  LoopbackPeer peer;  // IPv4 only, while "localhost" may name ::1 first
  sockets.Connect(ServiceEndpoint(false, "localhost", peer.Port()), recorder);
  ASSERT_TRUE(Pump([&] { return !recorder->transports.empty() || !recorder->failures.empty(); }));
  ASSERT_EQ(recorder->transports.size(), 1u);
  EXPECT_EQ(recorder->acceptedFlags, (std::vector<bool>{false}));
  ASSERT_TRUE(peer.Accept());
  recorder->transports[0]->Send("hello");
  manager.ProcessData();
  EXPECT_EQ(peer.Read(5), "hello");
}

TEST_F(TcpSocketManagerTest, ReportsARefusedConnection) {
  const ServiceEndpoint endpoint(false, "127.0.0.1", testing::UnusedLoopbackPort());
  sockets.Connect(endpoint, recorder);
  sockets.Connect(endpoint, nullptr);  // without a listener it only logs
  ASSERT_TRUE(Pump([&] { return !recorder->failures.empty(); }));
  EXPECT_EQ(recorder->failures, (std::vector<std::string>{endpoint.ToString()}));
  EXPECT_TRUE(recorder->transports.empty());
}

TEST_F(TcpSocketManagerTest, ConnectionThatHangsFailsAfterTheTimeOutWithoutHoldingUpTheLoop) {
  LoopbackPeer full(0);
  std::vector<std::shared_ptr<TcpSocket>> fillers;
  auto io = std::make_shared<boost::asio::io_context>();
  for (int index = 0; index < 2; ++index) {
    fillers.push_back(TcpSocket::Create(root, SocketAddress("127.0.0.1", full.Port()), io, &scheduler));
    fillers.back()->SetConnectTimeout(TimeInterval(50 * 1000));
    fillers.back()->Connect();
  }
  sockets.SetConnectTimeout(TimeInterval(800 * 1000));
  sockets.Connect(ServiceEndpoint(false, "127.0.0.1", full.Port()), recorder);

  auto longestPass = std::chrono::steady_clock::duration::zero();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Pump([&] {
    const auto passStart = std::chrono::steady_clock::now();
    manager.ProcessData();
    longestPass = std::max(longestPass, std::chrono::steady_clock::now() - passStart);
    return !recorder->failures.empty();
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750));
  EXPECT_LT(longestPass, std::chrono::milliseconds(400));  // far below the time-out, even on a busy machine
  EXPECT_TRUE(Logged("Connection timed out after 800 ms"));
}

}  // namespace
}  // namespace zarn
