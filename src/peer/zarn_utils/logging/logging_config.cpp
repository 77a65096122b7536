#include "peer/zarn_utils/logging/logging_config.h"

#include "communication_service/zarn_utils/logging/default_appenders_providers.h"
#include "peer/zarn_utils/logging/outputs/console_logger_output.h"
#include "peer/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "peer/zarn_utils/threading/thread_factory.h"

namespace zarn_1_92_2 {

LoggingConfig::LoggingConfig(const SpecialTokenExpander& tokenExpander, const std::string& collectorHost)
    : zarn::LoggingConfig(internals::PeerThreadFactory(), tokenExpander, BuiltInAppenders(collectorHost)) {}

std::shared_ptr<zarn::ILoggerOutput> LoggingConfig::CreateConsoleOutput(zarn::LogLevel level, bool colors,
                                                                        bool useStdErr, bool allowRawData) const {
  return std::make_shared<ConsoleLoggerOutput>(level, colors, useStdErr, allowRawData);
}

std::shared_ptr<zarn::ILoggerOutput> LoggingConfig::CreateUdpSyslogOutput(zarn::LogLevel level, const std::string& host,
                                                                          std::uint16_t port) const {
  return std::make_shared<RaknetSyslogLoggerOutput>(level, host, port);
}

std::shared_ptr<AppenderInfoList> LoggingConfig::BuiltInAppenders(const std::string& collectorHost) {
  // The service's default appender, sending through the peer's UDP output.
  auto appenders = zarn::DefaultAppendersProviders::DefaultWithSyslog(internals::PeerThreadFactory(), collectorHost);
  for (auto& appender : *appenders) {
    appender.output = std::make_shared<RaknetSyslogLoggerOutput>(zarn::LogLevel::INFO, collectorHost, SYSLOG_PORT);
  }
  return appenders;
}

}  // namespace zarn_1_92_2
