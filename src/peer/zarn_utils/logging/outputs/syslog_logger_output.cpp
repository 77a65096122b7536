#include "peer/zarn_utils/logging/outputs/syslog_logger_output.h"

#include <netdb.h>

#include <exception>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/string.h"

namespace zarn_1_92_2 {

namespace {

bool Resolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* answer = nullptr;
  const bool resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &answer) == 0 && answer != nullptr;
  if (answer != nullptr) ::freeaddrinfo(answer);
  return resolved;
}

}  // namespace

RaknetSyslogLoggerOutput::RaknetSyslogLoggerOutput(zarn::LogLevel level, std::string host, std::uint16_t port)
    : AbstractLoggerOutput(level), host_(std::move(host)), port_(port) {
  signature_ =
      String::Format("RaknetSyslogLoggerOutput:(%s,%s,%u)", zarn::LogLevelName(level), host_.c_str(), unsigned{port_});
}

RaknetSyslogLoggerOutput::~RaknetSyslogLoggerOutput() = default;

bool RaknetSyslogLoggerOutput::Initialize() {
  if (initialized_) return true;
  if (Resolves(host_)) {
    try {
      socket_ = std::make_unique<zarn::UdpOutputSocket>(host_, port_);
    } catch (const IError&) {
      return false;
    }
  }
  initialized_ = true;
  return true;
}

void RaknetSyslogLoggerOutput::Log(const std::shared_ptr<const zarn::LogEntry>& entry,
                                   const zarn::LoggingCoreDefinition& definition) {
  if (!socket_ || entry->raw) return;
  std::string message = String::Format("<%u>1 %s %s %s %s %s - (%s, %s) [%s] %s", SyslogPriority(entry->level),
                                       entry->timeText.c_str(), definition.hostname.c_str(), definition.appName.c_str(),
                                       definition.instanceId.c_str(), messageId_.c_str(), definition.appVersion.c_str(),
                                       entry->rootName.c_str(), entry->contextName.c_str(), entry->message.c_str());
  if (message.size() > LONGEST_DATAGRAM) message.resize(LONGEST_DATAGRAM);
  socket_->Send(message.data(), message.size());
}

}  // namespace zarn_1_92_2
