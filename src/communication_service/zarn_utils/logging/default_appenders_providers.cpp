#include "communication_service/zarn_utils/logging/default_appenders_providers.h"

#include "communication_service/zarn_utils/logging/outputs/syslog_logger_output.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

std::shared_ptr<AppenderInfoList> DefaultAppendersProviders::DefaultStandard(const threading::IThreadFactory&) {
  return std::make_shared<AppenderInfoList>();
}

std::shared_ptr<AppenderInfoList> DefaultAppendersProviders::DefaultWithSyslog(
    const threading::IThreadFactory& threadFactory, const std::string& collectorHost) {
  auto appenders = std::make_shared<AppenderInfoList>();
  if (collectorHost.empty()) return appenders;
  constexpr auto kSecond = static_cast<std::uint64_t>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
  constexpr auto kMinute = static_cast<std::uint64_t>(TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MINUTE);
  auto rules = std::make_shared<std::vector<ThrottlingCheckerConfig>>(std::vector<ThrottlingCheckerConfig>{
      {TimeInterval(kSecond), 50, 45, false},
      {TimeInterval(10 * kSecond), 200, 185, false},
      {TimeInterval(kMinute), 270, 245, false},
  });
  appenders->push_back(AppenderInfo{
      std::make_shared<RaknetSyslogLoggerOutput>(threadFactory, LogLevel::INFO, collectorHost, SYSLOG_PORT), true,
      false, std::move(rules), nullptr});
  return appenders;
}

}  // namespace zarn
