#pragma once
// Log entries to a remote syslog collector, as RFC 5424 messages: one UDP datagram per entry
// (the output of the default configuration), or written to a stream connection such as TLS.
//
//   auto udp = std::make_shared<zarn::RaknetSyslogLoggerOutput>(threads, zarn::LogLevel::INFO, "logs.example", 514);
//   if (udp->Initialize()) ...   // resolves the host and opens a non-blocking socket
//
// UDP sending never blocks the writing thread; datagrams the system refuses are lost. Messages
// are cut at 4095 characters and carry no framing.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn {

namespace threading {
class IThreadFactory;
}

class TcpSocket;

class IUdpOutputSocket {
public:
  virtual ~IUdpOutputSocket() = default;
  virtual void Send(const void* data, std::size_t length) = 0;
};

// A non-blocking IPv4 UDP socket towards one destination.
class UdpOutputSocket : public IUdpOutputSocket {
public:
  // Resolves `host` (the last IPv4 address of the answer is used); throws `RuntimeError`
  // when it cannot be resolved or the socket cannot be set up.
  UdpOutputSocket(const std::string& host, std::uint16_t port);
  ~UdpOutputSocket() override;
  UdpOutputSocket(const UdpOutputSocket&) = delete;
  UdpOutputSocket& operator=(const UdpOutputSocket&) = delete;

  void Send(const void* data, std::size_t length) override;

private:
  int descriptor_ = -1;
  sockaddr_in destination_{};
};

// The thread factory is accepted for callers that pass one and not used.
std::unique_ptr<IUdpOutputSocket> createUdpOutputSocket(const std::string& host, std::uint16_t port,
                                                        const threading::IThreadFactory& threadFactory);

// The syslog priority of a level: facility local0 (16) times 8 plus the severity.
unsigned SyslogPriority(LogLevel level);

class RaknetSyslogLoggerOutput : public AbstractLoggerOutput {
public:
  RaknetSyslogLoggerOutput(const threading::IThreadFactory& threadFactory, LogLevel level, std::string host,
                           std::uint16_t port);
  ~RaknetSyslogLoggerOutput() override;

  // False when the host cannot be resolved or the socket cannot be set up.
  bool Initialize() override;
  // Raw entries are not sent.
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;

private:
  const std::string messageId_ = "tavrel1";
  const threading::IThreadFactory& threadFactory_;
  const std::string host_;
  const std::uint16_t port_;
  std::unique_ptr<IUdpOutputSocket> socket_;
};

// Writes each entry to a stream connection given by its creator (the configuration gives it a
// TLS connection), connecting again before an entry when the connection has dropped. Nothing
// else drives that connection, so each entry is written out at once; an entry that finds no
// connection is lost.
class SyslogLoggerOutput : public AbstractLoggerOutput {
public:
  SyslogLoggerOutput(LogLevel level, std::shared_ptr<TcpSocket> connection);
  ~SyslogLoggerOutput() override;

  // False when the connection cannot be made.
  bool Initialize() override;
  // Raw entries are sent like DEBUG entries.
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;

private:
  const std::shared_ptr<TcpSocket> connection_;
  std::mutex mutex_;
};

}  // namespace zarn
