#include "backend_apis/client_identification.h"

#include <fmt/format.h>
#include <QString>

#include "backend_apis/build_identifier.h"
#include "backend_apis/games_db_requests.h"
#include "client_base/client_identity.h"
#include "fundamentals/constants.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/platform.h"
#include "http/http_constants.h"
#include "http/tls_and_network.h"
#include "preferences/config_preferences.h"
#include "preferences/configuration_provider.h"
#include "problem_reporter/http_legacy_report_transport.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/http_report_transport.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using fundamentals::enum_traits::EnumTraits;

const std::string customUserAgent =
    fmt::format("ZARNTavrelClient/{} (ZARN Tavrel) {}", client_base::tavrelVersion(), TAVREL_BUILD_IDENTIFIER);

std::string zarnUserAgent() {
  namespace platform = fundamentals::platform;
  return fmt::format("{} ({} x{})", customUserAgent,
                     EnumTraits<platform::OperatingSystem>::toValueName(platform::operatingSystem()),
                     EnumTraits<platform::OsBitness>::toValueName(platform::osBitness()));
}

void initialiseProblemReportSender(bool enabled, const std::string& updateChannel) {
  static const auto& reportClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;
  problem_reporter::legacy::ProblemReporter::initialize();
  // Both transports are created here, on the thread that runs the client's event loop.
  problem_reporter::legacy::ProblemReporter::Instance().setTransport(
      std::make_shared<problem_reporter::legacy::HttpLegacyReportTransport>(
          [] { return preferences::ConfigurationProvider::instance().problemReportsHost(true); }));
  problem_reports::ProblemReportSender::initialise(
      reportClock, enabled,
      [] {
        http::loadSslCertificates(certificatePath());
        return QString::fromStdString(preferences::ConfigurationProvider::instance().insightsCollectorHost(true));
      },
      updateChannel, std::string(client_base::tavrelName()), client_base::tavrelVersion(),
      fundamentals::constants::environment::tavrelClientClientId());
  auto& sender = problem_reports::ProblemReportSender::instance();
  sender.setTransport(std::make_shared<problem_reports::HttpReportTransport>());
  sender.registerProviderForKey(std::string(http::userAgentHeader),
                                [] { return fundamentals::Optional<std::string>(zarnUserAgent()); });
  sender.registerProviderForKey(
      "X-Instance", [] { return fundamentals::Optional<std::string>(preferences::initializeClientInstanceId()); });
  service_library::Logger::Info("Initialized problem report sender.");
}

}  // namespace tavrel::backend_apis
