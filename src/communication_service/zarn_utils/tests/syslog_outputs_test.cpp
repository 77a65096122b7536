#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "communication_service/zarn_utils/threading/thread.h"

namespace {

using zarn::LogEntry;
using zarn::LogLevel;

const zarn::LoggingCoreDefinition kDefinition{"a", "1.0", "h", "0a1b2c3d"};
constexpr std::uint64_t kMay1st = 1714558830ull * 1000000ull;

std::shared_ptr<const LogEntry> Entry(LogLevel level, const std::string& message, bool raw = false) {
  return std::make_shared<const LogEntry>(level, zarn::Time(kMay1st + 500000), "r", "Scheduler", message, raw);
}

// A syslog collector on 127.0.0.1 with a port of its own.
class UdpReceiver {
public:
  UdpReceiver() : descriptor_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~UdpReceiver() { close(descriptor_); }

  std::uint16_t port() const { return port_; }
  // The next datagram, or nothing when none arrives within `milliseconds`.
  std::string Receive(int milliseconds = 5000) {
    pollfd ready{descriptor_, POLLIN, 0};
    if (poll(&ready, 1, milliseconds) != 1) return {};
    char buffer[65536];
    const auto received = recv(descriptor_, buffer, sizeof buffer, 0);
    return received > 0 ? std::string(buffer, static_cast<std::size_t>(received)) : std::string();
  }

private:
  int descriptor_;
  std::uint16_t port_ = 0;
};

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
  output.Log(Entry(LogLevel::DEBUG, "raw data", true), kDefinition);
  output.Log(Entry(LogLevel::INFO, "started"), kDefinition);
  EXPECT_EQ(receiver.Receive(),
            "<134>1 2024-05-01T10:20:30.500000+00:00 h a 0a1b2c3d tavrel1 - (1.0, r) [Scheduler] started")
      << "raw entries are not sent";

  output.Log(Entry(LogLevel::ERROR, std::string(5000, 'x')), kDefinition);
  EXPECT_EQ(receiver.Receive().size(), 4095u);
}

TEST(ZarnSyslog, HostNamesResolveToIpv4) {
  UdpReceiver receiver;
  const zarn::threading::DefaultThreadFactory threads;
  zarn::RaknetSyslogLoggerOutput output(threads, LogLevel::INFO, "localhost", receiver.port());
  ASSERT_TRUE(output.Initialize());
  output.Log(Entry(LogLevel::WARNING, "w"), kDefinition);
  EXPECT_EQ(receiver.Receive().substr(0, 5), "<132>");
}

TEST(ZarnSyslog, UnusableDestinationsFailToInitialize) {
  const zarn::threading::DefaultThreadFactory threads;
  // An IPv6 literal has no IPv4 address; nothing is looked up on the network.
  zarn::RaknetSyslogLoggerOutput ipv6(threads, LogLevel::INFO, "::1", 514);
  EXPECT_FALSE(ipv6.Initialize());
  ipv6.Log(Entry(LogLevel::FATAL, "nowhere"), kDefinition);
  try {
    zarn::UdpOutputSocket socket("::1", 514);
    ADD_FAILURE() << "no error";
  } catch (const zarn::RuntimeError& error) {
    EXPECT_STREQ(error.GetMsg(), "Error getting address info");
  }
}

}  // namespace
