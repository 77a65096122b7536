#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/network/connector.h"
#include "peer/zarn_utils/network/tcp_socket.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "platform/dns_sd/dns_sd.h"
#include "tests/support/test_backend.h"

namespace {

using tavrel::test_support::TestBackend;
using zarn::testing::LoopbackPeer;
using zarn::testing::PumpUntil;

class TransportRecorder : public zarn_1_92_2::ITransportListener {
public:
  void OnDataReceived() override { ++dataEvents; }
  void OnClosed() override { ++closes; }

  int dataEvents = 0;
  int closes = 0;
};

class ConnectorRecorder : public zarn_1_92_2::IConnectorListener {
public:
  void OnConnectionEstablished(std::shared_ptr<zarn_1_92_2::ITransport> transport) override {
    transports.push_back(std::move(transport));
  }
  void OnConnectionFailed() override { ++failures; }
  bool Done() const { return !transports.empty() || failures > 0; }

  std::vector<std::shared_ptr<zarn_1_92_2::ITransport>> transports;
  int failures = 0;
};

class PeerTransportTest : public ::testing::Test {
protected:
  std::unique_ptr<zarn_1_92_2::TcpSocketConnector> Connector(const zarn_1_92_2::ServiceEndpoint& endpoint) {
    return std::make_unique<zarn_1_92_2::TcpSocketConnector>("CommunicationService", root, &manager, &scheduler,
                                                             endpoint);
  }
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return PumpUntil(manager, done, timeout);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(),
                       [&](const auto& line) { return line.message.find(text) != std::string::npos; });
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};
};

TEST_F(PeerTransportTest, TcpConnectorHandsOverATransportThatCarriesBytesBothWaysUntilThePeerCloses) {
  LoopbackPeer peer;
  auto connector = Connector(zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", peer.Port()));
  auto recorder = std::make_shared<ConnectorRecorder>();
  connector->Connect(recorder);
  EXPECT_FALSE(recorder->Done());  // never from within Connect
  ASSERT_TRUE(Pump([&] { return recorder->Done(); }));
  ASSERT_EQ(recorder->transports.size(), 1u);
  ASSERT_TRUE(peer.Accept());

  auto transport = recorder->transports[0];
  auto listener = std::make_shared<TransportRecorder>();
  transport->SetListener(listener);
  transport->Send("ping");
  peer.Write("pong!");
  ASSERT_TRUE(Pump([&] { return transport->GetDataSize() == 5; }));
  EXPECT_EQ(peer.Read(4), "ping");
  std::string bytes;
  EXPECT_FALSE(transport->ReadData(bytes, 6));  // all or nothing
  EXPECT_EQ(transport->PeekData(bytes, 10), 5u);
  EXPECT_TRUE(transport->ReadData(bytes, 5));
  EXPECT_EQ(bytes, "pong!");

  peer.CloseConnection();
  ASSERT_TRUE(Pump([&] { return listener->closes == 1; }));
  EXPECT_TRUE(Logged("Socket has been closed by peer"));
  transport->Close();
  manager.ProcessData();
  EXPECT_EQ(listener->closes, 1);
}

TEST_F(PeerTransportTest, EveryConnectIsOneIndependentAttemptAndAFailureIsReportedOnce) {
  LoopbackPeer peer;
  auto connector = Connector(zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", peer.Port()));
  auto first = std::make_shared<ConnectorRecorder>();
  auto second = std::make_shared<ConnectorRecorder>();
  connector->Connect(first);
  connector->Connect(second);
  ASSERT_TRUE(Pump([&] { return first->Done() && second->Done(); }));
  EXPECT_EQ(first->transports.size(), 1u);
  EXPECT_EQ(second->transports.size(), 1u);
  EXPECT_NE(first->transports[0], second->transports[0]);

  auto refused = Connector(zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", zarn::testing::UnusedLoopbackPort()));
  auto failing = std::make_shared<ConnectorRecorder>();
  refused->Connect(failing);
  ASSERT_TRUE(Pump([&] { return failing->Done(); }));
  for (int pass = 0; pass < 20; ++pass) manager.ProcessData();
  EXPECT_EQ(failing->failures, 1);
  EXPECT_TRUE(failing->transports.empty());
}

TEST_F(PeerTransportTest, SecureEndpointGetsAVerifiedTlsTransportToARealServer) {
  TestBackend backend(TestBackend::Scheme::Https);
  auto connector = Connector(zarn_1_92_2::ServiceEndpoint(true, "127.0.0.1", backend.port()));
  connector->GetSocketManager().SetTlsCaFile(TestBackend::caCertificateFile().string());
  auto recorder = std::make_shared<ConnectorRecorder>();
  connector->Connect(recorder);
  ASSERT_TRUE(Pump([&] { return recorder->Done(); }));
  ASSERT_EQ(recorder->transports.size(), 1u);
  auto transport = recorder->transports[0];
  EXPECT_NE(std::dynamic_pointer_cast<zarn_1_92_2::TlsSocket>(transport), nullptr);

  transport->Send("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(Pump([&] { return transport->GetDataSize() >= 12; }));
  std::string status;
  transport->ReadData(status, 12);
  EXPECT_EQ(status, "HTTP/1.1 404");
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
  EXPECT_EQ(backend.requests().at(0).path, "/nothing");
}

TEST_F(PeerTransportTest, SecureEndpointWithAnUntrustedCertificateFails) {
  TestBackend backend(TestBackend::Scheme::Https);
  auto connector = Connector(zarn_1_92_2::ServiceEndpoint(true, "127.0.0.1", backend.port()));
  auto recorder = std::make_shared<ConnectorRecorder>();
  connector->Connect(recorder);  // the system's trust store does not know the test authority
  ASSERT_TRUE(Pump([&] { return recorder->Done(); }));
  EXPECT_EQ(recorder->failures, 1);
  EXPECT_EQ(backend.requestCount(), 0u);
}

// A server that accepts but never answers the TLS handshake: the attempt fails after the
// connect time-out, and no pass of the owner loop waits for it meanwhile.
TEST_F(PeerTransportTest, HandshakeThatNeverAnswersFailsAfterTheTimeOutWithoutHoldingUpTheLoop) {
  LoopbackPeer silent;
  auto connector = Connector(zarn_1_92_2::ServiceEndpoint(true, "127.0.0.1", silent.Port()));
  connector->GetSocketManager().SetConnectTimeout(zarn_1_92_2::TimeInterval(2000 * 1000));
  auto recorder = std::make_shared<ConnectorRecorder>();
  const auto start = std::chrono::steady_clock::now();
  connector->Connect(recorder);
  auto longestPass = std::chrono::steady_clock::duration::zero();
  ASSERT_TRUE(Pump(
      [&] {
        const auto before = std::chrono::steady_clock::now();
        manager.ProcessData();
        longestPass = std::max(longestPass, std::chrono::steady_clock::now() - before);
        return recorder->Done();
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(recorder->failures, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  // Half the time-out: a pass that waited for the handshake would take all of it, while a busy
  // machine can still stall one pass for some hundred milliseconds.
  EXPECT_LT(longestPass, std::chrono::milliseconds(1000));
}

TEST(PeerDnsResolverGlobalInitializerTest, OneRegistrationWhileAnyHolderRemains) {
  const auto registered = [] {
    const auto active = tavrel::platform::dns_sd::activeRegistrations();
    return std::count_if(active.begin(), active.end(), [](const auto& registration) {
      return registration.type == "_echo._udp" && registration.domain == "local" && registration.port == 7;
    });
  };
  zarn_1_92_2::DNSResolverGlobalInitializer::AddRef();
  zarn_1_92_2::DNSResolverGlobalInitializer::AddRef();
  EXPECT_EQ(registered(), 1);
  zarn_1_92_2::DNSResolverGlobalInitializer::DelRef();
  EXPECT_EQ(registered(), 1);
  zarn_1_92_2::DNSResolverGlobalInitializer::DelRef();
  EXPECT_EQ(registered(), 0);
  zarn_1_92_2::DNSResolverGlobalInitializer::DelRef();  // one too many changes nothing
  zarn_1_92_2::DNSResolverGlobalInitializer::AddRef();
  EXPECT_EQ(registered(), 1);
  zarn_1_92_2::DNSResolverGlobalInitializer::DelRef();
}

}  // namespace
