#pragma once
// Which outputs the peer library logs to, read from its JSON configuration (snake-case keys
// such as "logging_appenders") or INI configuration ("Logging.appenders", camel-case keys): the
// communication service's logging configuration, building the peer's console output (levels
// by name) and UDP syslog output (datagrams of at most 511 characters).
//
//   zarn_1_92_2::LoggingConfig config(expander);          // no remote collector: nothing leaves the machine
//   core->ConfigureOutputs(config.PrepareLoggerOutputs({}));
//   if (config.ReadFromJson(content, logger, false))
//   core->ConfigureOutputs(config.PrepareLoggerOutputs(core->GetOutputs()));
//
// Until a configuration names appenders, the peer logs only to the built-in remote collector,
// and only when the deployment gives its host; then records of INFO and above go there over
// UDP port 514, cached and throttled (1 s: 50/45, 10 s: 200/185, 1 min: 270/245). Ports and
// rotated-file counts beyond their range are refused, not wrapped.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/default_appenders_providers.h"
#include "communication_service/zarn_utils/logging/logging_config.h"

namespace zarn_1_92_2 {

using zarn::AppenderInfo;
using zarn::AppenderInfoList;
using zarn::SpecialTokenExpander;

class LoggingConfig : public zarn::LoggingConfig {
public:
  static constexpr std::uint16_t SYSLOG_PORT = zarn::DefaultAppendersProviders::SYSLOG_PORT;

  // `collectorHost` is the deployment's remote collector; empty: no built-in appender.
  explicit LoggingConfig(const SpecialTokenExpander& tokenExpander, const std::string& collectorHost = {});

  std::shared_ptr<zarn::ILoggerOutput> CreateConsoleOutput(zarn::LogLevel level, bool colors, bool useStdErr,
                                                           bool allowRawData) const override;
  std::shared_ptr<zarn::ILoggerOutput> CreateUdpSyslogOutput(zarn::LogLevel level, const std::string& host,
                                                             std::uint16_t port) const override;

  // The built-in remote appender to `collectorHost`, or none for an empty host.
  static std::shared_ptr<AppenderInfoList> BuiltInAppenders(const std::string& collectorHost);
};

}  // namespace zarn_1_92_2
