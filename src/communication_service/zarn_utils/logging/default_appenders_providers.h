#pragma once
// The appenders a logging configuration starts from until it names its own.
//
//   zarn::LoggingConfig config(threads, expander, &zarn::DefaultAppendersProviders::DefaultStandard);
//
//   // Remote logging is a decision of the deployment: without a collector host nothing leaves
//   // the machine.
//   zarn::LoggingConfig config(threads, expander, [host](const zarn::threading::IThreadFactory& factory) {
//     return zarn::DefaultAppendersProviders::DefaultWithSyslog(factory, host);
//   });

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/logging_config.h"

namespace zarn {

class DefaultAppendersProviders {
public:
  static constexpr std::uint16_t SYSLOG_PORT = 514;

  // No appenders: nothing is logged until the configuration names outputs.
  static std::shared_ptr<AppenderInfoList> DefaultStandard(const threading::IThreadFactory& threadFactory);
  // One UDP syslog appender at INFO to port 514 of `collectorHost`, cached (dropping what is
  // queued at shutdown) and throttled by its own rules (1 s: 50/45, 10 s: 200/185, 1 min:
  // 270/245). An empty host gives no appender.
  static std::shared_ptr<AppenderInfoList> DefaultWithSyslog(const threading::IThreadFactory& threadFactory,
                                                             const std::string& collectorHost = {});
};

}  // namespace zarn
