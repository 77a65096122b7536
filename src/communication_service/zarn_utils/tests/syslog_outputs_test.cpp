#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/udp_receiver.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/test_certificate_authority.h"

namespace {

using zarn::LogEntry;
using zarn::LogLevel;
using zarn::testing::UdpReceiver;

const zarn::LoggingCoreDefinition kSyslogDefinition{"a", "1.0", "h", "0a1b2c3d"};
using zarn::testing::kMay1st;

std::shared_ptr<const LogEntry> SyslogEntry(LogLevel level, const std::string& message, bool raw = false) {
  return std::make_shared<const LogEntry>(level, zarn::Time(kMay1st + 500000), "r", "Scheduler", message, raw);
}

TEST(ZarnSyslog, PrioritiesAreLocal0WithTheLevelsSeverity) {
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::TRACE), 135u);
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::DEBUG), 135u);
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::INFO), 134u);
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::WARNING), 132u);
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::ERROR), 131u);
  EXPECT_EQ(zarn::SyslogPriority(LogLevel::FATAL), 128u);
  EXPECT_EQ(zarn::SyslogPriority(static_cast<LogLevel>(6)), 128u);
}

TEST(ZarnSyslog, UdpOutputSendsOneRfc5424DatagramPerEntry) {
  UdpReceiver receiver;
  const zarn::threading::DefaultThreadFactory threads;
  zarn::RaknetSyslogLoggerOutput output(threads, LogLevel::INFO, "127.0.0.1", receiver.port());
  EXPECT_EQ(output.GetSignature(), "RaknetSyslogLoggerOutput:(INFO,127.0.0.1," + std::to_string(receiver.port()) + ")");
  ASSERT_TRUE(output.Initialize());
  EXPECT_TRUE(output.Initialize());
  output.Log(SyslogEntry(LogLevel::DEBUG, "raw data", true), kSyslogDefinition);
  output.Log(SyslogEntry(LogLevel::INFO, "started"), kSyslogDefinition);
  EXPECT_EQ(receiver.Receive(),
            "<134>1 2024-05-01T10:20:30.500000+00:00 h a 0a1b2c3d tavrel1 - (1.0, r) [Scheduler] started")
      << "raw entries are not sent";

  output.Log(SyslogEntry(LogLevel::ERROR, std::string(5000, 'x')), kSyslogDefinition);
  EXPECT_EQ(receiver.Receive().size(), 4095u);
}

TEST(ZarnSyslog, HostNamesResolveToIpv4) {
  UdpReceiver receiver;
  const zarn::threading::DefaultThreadFactory threads;
  zarn::RaknetSyslogLoggerOutput output(threads, LogLevel::INFO, "localhost", receiver.port());
  ASSERT_TRUE(output.Initialize());
  output.Log(SyslogEntry(LogLevel::WARNING, "w"), kSyslogDefinition);
  EXPECT_EQ(receiver.Receive().substr(0, 5), "<132>");
}

TEST(ZarnSyslog, UnusableDestinationsFailToInitialize) {
  const zarn::threading::DefaultThreadFactory threads;
  // An IPv6 literal has no IPv4 address; nothing is looked up on the network.
  zarn::RaknetSyslogLoggerOutput ipv6(threads, LogLevel::INFO, "::1", 514);
  EXPECT_FALSE(ipv6.Initialize());
  ipv6.Log(SyslogEntry(LogLevel::FATAL, "nowhere"), kSyslogDefinition);
  try {
    zarn::UdpOutputSocket socket("::1", 514);
    ADD_FAILURE() << "no error";
  } catch (const zarn::RuntimeError& error) {
    EXPECT_STREQ(error.GetMsg(), "Error getting address info");
  }
}

// A syslog collector that speaks TLS on 127.0.0.1 with the test authority's certificate. It
// accepts one connection on its own thread and reads until it has `expected` bytes.
class TlsReceiver {
public:
  explicit TlsReceiver(std::size_t expected) {
    const auto& authority = tavrel::test_support::TestCertificateAuthority::instance();
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context_, authority.serverCertificateFile().c_str());
    SSL_CTX_use_PrivateKey_file(context_, authority.serverKeyFile().c_str(), SSL_FILETYPE_PEM);
    thread_ = std::thread([this, expected] { Serve(expected); });
  }
  ~TlsReceiver() {
    thread_.join();
    SSL_CTX_free(context_);
  }

  std::uint16_t Port() const { return peer_.Port(); }
  // What arrived, once the receiver is done.
  std::string Received() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

private:
  void Serve(std::size_t expected) {
    if (!peer_.Accept()) return;
    SSL* session = SSL_new(context_);
    SSL_set_fd(session, peer_.Connection());
    if (SSL_accept(session) == 1) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      char buffer[8192];
      while (received_.size() < expected && std::chrono::steady_clock::now() < deadline) {
        const int read = SSL_read(session, buffer, sizeof buffer);
        if (read <= 0) break;
        received_.append(buffer, static_cast<std::size_t>(read));
      }
    }
    SSL_free(session);
    peer_.CloseConnection();
  }

  zarn::testing::LoopbackPeer peer_;
  SSL_CTX* context_ = nullptr;
  std::string received_;
  std::thread thread_;
};

std::shared_ptr<zarn::TlsSocket> TlsConnection(const std::string& host, std::uint16_t port, bool trustTestAuthority) {
  auto socket = zarn::TlsSocket::Create(std::make_shared<zarn::FakeLoggerRoot>(), zarn::SocketAddress(host, port),
                                        std::make_shared<boost::asio::io_context>(), nullptr);
  if (trustTestAuthority) {
    socket->SetCaFile(tavrel::test_support::TestCertificateAuthority::instance().caCertificateFile().string());
  }
  return socket;
}

TEST(ZarnSyslog, StreamOutputWritesEachEntryOverTls) {
  const std::string started = "<134>1 2024-05-01T10:20:30.500000+00:00 h a 0a1b2c3d - - [Scheduler] started";
  const std::string raw = "<135>1 2024-05-01T10:20:30.500000+00:00 h a 0a1b2c3d - - [Scheduler] raw data";
  TlsReceiver receiver(started.size() + raw.size());
  zarn::SyslogLoggerOutput output(LogLevel::INFO, TlsConnection("127.0.0.1", receiver.Port(), true));
  EXPECT_EQ(output.GetSignature(), "SyslogLoggerOutput:(INFO,tls,127.0.0.1:" + std::to_string(receiver.Port()) + ")");
  ASSERT_TRUE(output.Initialize());
  EXPECT_TRUE(output.Initialize());
  output.Log(SyslogEntry(LogLevel::INFO, "started"), kSyslogDefinition);
  output.Log(SyslogEntry(LogLevel::DEBUG, "raw data", true), kSyslogDefinition);
  EXPECT_EQ(receiver.Received(), started + raw);
}

TEST(ZarnSyslog, StreamOutputRefusesAnUntrustedCollector) {
  TlsReceiver receiver(1);
  zarn::SyslogLoggerOutput output(LogLevel::INFO, TlsConnection("127.0.0.1", receiver.Port(), false));
  EXPECT_FALSE(output.Initialize()) << "the test authority is not among the system's trust anchors";
  EXPECT_EQ(receiver.Received(), "");
}

TEST(ZarnSyslog, StreamOutputDropsEntriesWhileNoCollectorListens) {
  const auto port = zarn::testing::UnusedLoopbackPort();
  zarn::SyslogLoggerOutput output(LogLevel::INFO, TlsConnection("127.0.0.1", port, true));
  EXPECT_FALSE(output.Initialize());
  output.Log(SyslogEntry(LogLevel::FATAL, "lost"), kSyslogDefinition);
}

}  // namespace
