#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

// Owns the resolver's answer until the socket is set up.
struct AddressInfo {
  ~AddressInfo() {
    if (list != nullptr) freeaddrinfo(list);
  }
  addrinfo* list = nullptr;
};

}  // namespace

UdpOutputSocket::UdpOutputSocket(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  AddressInfo answer;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &answer.list) != 0 || answer.list == nullptr) {
    throw RuntimeError("Error getting address info");
  }
  const addrinfo* last = answer.list;
  while (last->ai_next != nullptr) last = last->ai_next;
  destination_ = *reinterpret_cast<const sockaddr_in*>(last->ai_addr);
  destination_.sin_port = htons(port);

  descriptor_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (descriptor_ < 0) throw RuntimeError("Error creating socket");
  const int flags = fcntl(descriptor_, F_GETFL, 0);
  if (flags < 0) {
    close(descriptor_);
    throw RuntimeError("Error getting socket flags");
  }
  if (fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) < 0) {
    close(descriptor_);
    throw RuntimeError("Error setting non-blocking socket");
  }
}

UdpOutputSocket::~UdpOutputSocket() { close(descriptor_); }

void UdpOutputSocket::Send(const void* data, std::size_t length) {
  sendto(descriptor_, data, length, 0, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
}

std::unique_ptr<IUdpOutputSocket> createUdpOutputSocket(const std::string& host, std::uint16_t port,
                                                        const threading::IThreadFactory&) {
  return std::make_unique<UdpOutputSocket>(host, port);
}

unsigned SyslogPriority(LogLevel level) {
  constexpr unsigned kLocal0 = 16 * 8;
  switch (level) {
    case LogLevel::TRACE:
    case LogLevel::DEBUG:
      return kLocal0 + 7;
    case LogLevel::INFO:
      return kLocal0 + 6;
    case LogLevel::WARNING:
      return kLocal0 + 4;
    case LogLevel::ERROR:
      return kLocal0 + 3;
    case LogLevel::FATAL:
      break;
  }
  return kLocal0;
}

RaknetSyslogLoggerOutput::RaknetSyslogLoggerOutput(const threading::IThreadFactory& threadFactory, LogLevel level,
                                                   std::string host, std::uint16_t port)
    : AbstractLoggerOutput(level), threadFactory_(threadFactory), host_(std::move(host)), port_(port) {
  signature_ =
      String::Format("RaknetSyslogLoggerOutput:(%s,%s,%u)", LogLevelName(level), host_.c_str(), unsigned{port_});
}

RaknetSyslogLoggerOutput::~RaknetSyslogLoggerOutput() = default;

bool RaknetSyslogLoggerOutput::Initialize() {
  if (socket_) return true;
  try {
    socket_ = createUdpOutputSocket(host_, port_, threadFactory_);
  } catch (const IError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  initialized_ = true;
  return true;
}

void RaknetSyslogLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry,
                                   const LoggingCoreDefinition& definition) {
  if (entry->raw || !socket_) return;
  const std::string message = String::Format(
      "<%u>1 %s %s %s %s %s - (%s, %s) [%s] %s", SyslogPriority(entry->level), entry->timeText.c_str(),
      definition.hostname.c_str(), definition.appName.c_str(), definition.instanceId.c_str(), messageId_.c_str(),
      definition.appVersion.c_str(), entry->rootName.c_str(), entry->contextName.c_str(), entry->message.c_str());
  socket_->Send(message.data(), message.size());
}

SyslogLoggerOutput::SyslogLoggerOutput(LogLevel level, std::shared_ptr<TcpSocket> connection)
    : AbstractLoggerOutput(level), connection_(std::move(connection)) {
  // Outputs with equal signatures are merged, so the signature names the connection.
  const bool tls = dynamic_cast<const TlsSocket*>(connection_.get()) != nullptr;
  signature_ = String::Format("SyslogLoggerOutput:(%s,%s,%s)", LogLevelName(level), tls ? "tls" : "tcp",
                              connection_->GetAddress().ToString().c_str());
}

SyslogLoggerOutput::~SyslogLoggerOutput() = default;

bool SyslogLoggerOutput::Initialize() {
  if (initialized_) return true;
  std::lock_guard lock(mutex_);
  if (!connection_->Connect()) return false;
  initialized_ = true;
  return true;
}

void SyslogLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) {
  const std::string message =
      String::Format("<%u>1 %s %s %s %s - - [%s] %s", SyslogPriority(entry->level), entry->timeText.c_str(),
                     definition.hostname.c_str(), definition.appName.c_str(), definition.instanceId.c_str(),
                     entry->contextName.c_str(), entry->message.c_str());
  std::lock_guard lock(mutex_);
  if (!connection_->Connect()) return;
  connection_->Send(message.data(), message.size());
  connection_->SendOnce();
}

}  // namespace zarn
