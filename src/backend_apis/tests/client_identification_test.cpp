#include "backend_apis/client_identification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <QString>

#include "backend_apis/games_db_requests.h"
#include "client_base/client_identity.h"
#include "communication/action.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/platform.h"
#include "preferences/config_preferences.h"
#include "problem_reporter/http_legacy_report_transport.h"
#include "problem_reports/http_report_transport.h"
#include "problem_reports/initialization_failed_type.h"
#include "problem_reports/problem_report_sender.h"
#include "tests/support/test_backend.h"

namespace tavrel::backend_apis {
namespace {

using problem_reports::ProblemReportSender;

class RecordingReportTransport : public problem_reports::ReportTransport {
public:
  void post(const problem_reports::ReportId&, const Poco::JSON::Object&,
            const problem_reports::ReportHeaders& headers) override {
    posted.push_back(headers);
  }
  std::vector<problem_reports::ReportHeaders> posted;
};

TEST(ClientIdentification, TheUserAgentNamesTheVersionTheBuildAndTheSystem) {
  EXPECT_THAT(customUserAgent,
              testing::MatchesRegex("ZARNTavrelClient/" + fmt::format("{}", client_base::tavrelVersion()) +
                                    " \\(ZARN Tavrel\\) [0-9a-f]{40}"));
  namespace platform = fundamentals::platform;
  const auto system =
      fundamentals::enum_traits::EnumTraits<platform::OperatingSystem>::toValueName(platform::operatingSystem());
  EXPECT_EQ(customUserAgent + " (" + system + " x64)", zarnUserAgent());
}

TEST(ClientIdentification, EveryTypedReportCarriesTheUserAgentAndTheStoredInstance) {
  initialiseProblemReportSender(true, "beta");
  auto& sender = ProblemReportSender::instance();
  EXPECT_TRUE(ProblemReportSender::isInitialised());
  EXPECT_EQ("beta", sender.environment()->updateChannel);
  EXPECT_EQ(std::string(client_base::tavrelName()), sender.environment()->applicationType);
  // The host function trusts the bundle beside the program first; the test authority stands in.
  std::filesystem::create_directories(std::filesystem::path(certificatePath().string()).parent_path());
  std::filesystem::copy_file(test_support::TestBackend::caCertificateFile(), certificatePath().string(),
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(sender.host()->startsWith("https://"));
  std::filesystem::remove_all(std::filesystem::path(certificatePath().string()).parent_path());
  const auto transport = std::make_shared<RecordingReportTransport>();
  const auto previous = sender.setTransport(transport);
  EXPECT_TRUE(std::dynamic_pointer_cast<problem_reports::HttpReportTransport>(previous));
  auto& legacyReporter = problem_reporter::legacy::ProblemReporter::Instance();
  const auto legacyTransport = legacyReporter.setTransport(nullptr);
  EXPECT_TRUE(std::dynamic_pointer_cast<problem_reporter::legacy::HttpLegacyReportTransport>(legacyTransport));
  legacyReporter.setTransport(legacyTransport);
  sender.setMinimumInterval(std::chrono::seconds(0));
  sender.send<problem_reports::InitializationFailedType>("first", fundamentals::nullopt, fundamentals::nullopt,
                                                         fundamentals::nullopt);
  sender.send<problem_reports::InitializationFailedType>("second", fundamentals::nullopt, fundamentals::nullopt,
                                                         fundamentals::nullopt);
  sender.setTransport(previous);
  ASSERT_EQ(2u, transport->posted.size());
  EXPECT_EQ(zarnUserAgent(), transport->posted[0].at("User-Agent"));
  EXPECT_EQ(transport->posted[0].at("X-Instance"), transport->posted[1].at("X-Instance"));
  EXPECT_EQ(preferences::initializeClientInstanceId(), transport->posted[0].at("X-Instance"));
  initialiseProblemReportSender(false, "stable");
  EXPECT_EQ("stable", sender.environment()->updateChannel);
}

TEST(ClientIdentification, AClonedFrontEndReportOwnsCopiesOfItsTexts) {
  auto action = std::make_unique<SendFrontEndProblemReportAction>("Type", "Context", "Error");
  const auto copy = action->clone();
  action.reset();
  const auto& report = dynamic_cast<const SendFrontEndProblemReportAction&>(*copy);
  EXPECT_EQ("Type", report.type());
  EXPECT_EQ("Context", report.context());
  EXPECT_EQ("Error", report.error());
}

}  // namespace
}  // namespace tavrel::backend_apis
