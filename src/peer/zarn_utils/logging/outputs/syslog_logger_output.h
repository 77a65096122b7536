#pragma once
// Log records to a remote collector in the syslog format of RFC 5424: over a stream connection
// such as TLS (the communication service's output), or as UDP datagrams of at most 511
// characters, the peer's own output:
//   <priority>1 time host app instance tavrel1 - (version, source) [Context] message
//
//   auto udp = std::make_shared<zarn_1_92_2::RaknetSyslogLoggerOutput>(zarn_1_92_2::LogLevel::INFO, host, 514);
//   udp->Initialize();   // a host that cannot be resolved leaves the output silent
//
// Nothing is reported for a record that cannot be sent; raw records are not sent over UDP.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "peer/zarn_utils/logging/log_level.h"
#include "peer/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

using zarn::SyslogLoggerOutput;
using zarn::SyslogPriority;

class RaknetSyslogLoggerOutput : public AbstractLoggerOutput {
public:
  // One datagram carries at most this many characters of a message.
  static constexpr std::size_t LONGEST_DATAGRAM = 511;

  RaknetSyslogLoggerOutput(LogLevel level, std::string host, std::uint16_t port);
  ~RaknetSyslogLoggerOutput() override;

  // False only when no socket can be opened.
  bool Initialize() override;
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;

private:
  const std::string messageId_ = "tavrel1";
  const std::string host_;
  const std::uint16_t port_;
  std::unique_ptr<zarn::IUdpOutputSocket> socket_;
};

}  // namespace zarn_1_92_2
