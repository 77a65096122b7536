#include "website_data/campaign_payload.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Stringifier.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/string_algorithms.h"
#include "json/json_error.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::website_data {
namespace {

using fundamentals::string_algorithms::toBase64;
using ::testing::HasSubstr;

[[maybe_unused]] const bool campaignTestLogging = test_support::startTestLoggerBeforeTests({});

struct RecordedLegacyReports : problem_reporter::legacy::LegacyReportTransport {
  void post(const problem_reporter::legacy::LegacyReport& report) override { reports.push_back(report); }
  std::vector<problem_reporter::legacy::LegacyReport> reports;
};

struct RecordedTypedReports : problem_reports::ReportTransport {
  void post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
            const problem_reports::ReportHeaders&) override {
    std::ostringstream text;
    Poco::JSON::Stringifier::stringify(body, text);
    reports.push_back(id.type + "/" + id.subtype + " " + text.str());
  }
  std::vector<std::string> reports;
};

class CampaignPayloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto& legacy = problem_reporter::legacy::ProblemReporter::Instance();
    legacy.setMinimumInterval(std::chrono::seconds(0));
    previousLegacy_ = legacy.setTransport(legacyReports_);
    auto& typed = problem_reports::ProblemReportSender::instance();
    typed.setMinimumInterval(std::chrono::seconds(0));
    previousTyped_ = typed.setTransport(typedReports_);
  }
  void TearDown() override {
    problem_reporter::legacy::ProblemReporter::Instance().setTransport(previousLegacy_);
    problem_reports::ProblemReportSender::instance().setTransport(previousTyped_);
  }

  // The failure path: nothing returned, one error line, one report of each kind.
  void expectFailure(const std::string& payload, const std::string& logged) {
    test_support::LogCapture log;
    EXPECT_FALSE(campaignPayload(payload));
    EXPECT_THAT(log.lines(), HasSubstr("Failed reading campaign payload, " + payload + ". "));
    EXPECT_THAT(log.lines(), HasSubstr(logged));
    ASSERT_EQ(legacyReports_->reports.size(), 1u);
    EXPECT_EQ(legacyReports_->reports[0].problemType, "Campaign-Payload-Failure");
    EXPECT_THAT(legacyReports_->reports[0].message, HasSubstr("Failed reading campaign payload: " + payload));
    ASSERT_EQ(typedReports_->reports.size(), 1u);
    EXPECT_THAT(typedReports_->reports[0], HasSubstr("client_initialization_failed/campaign_payload_failure"));
    EXPECT_THAT(typedReports_->reports[0], HasSubstr("Failed reading campaign payload: " + payload));
    legacyReports_->reports.clear();
    typedReports_->reports.clear();
  }

  std::shared_ptr<RecordedLegacyReports> legacyReports_ = std::make_shared<RecordedLegacyReports>();
  std::shared_ptr<RecordedTypedReports> typedReports_ = std::make_shared<RecordedTypedReports>();
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previousLegacy_;
  std::shared_ptr<problem_reports::ReportTransport> previousTyped_;
};

TEST_F(CampaignPayloadTest, NoPayloadGivesNothingAndReportsNothing) {
  test_support::LogCapture log;
  EXPECT_FALSE(campaignPayload(fundamentals::nullopt));
  EXPECT_THAT(log.lines(), ::testing::Not(HasSubstr("campaign payload")));
  EXPECT_TRUE(legacyReports_->reports.empty());
  EXPECT_TRUE(typedReports_->reports.empty());
}

TEST_F(CampaignPayloadTest, ValidPayloadGivesTheLogInParametersUnchanged) {
  const auto payload = toBase64(R"({"login_parameters": "a=1&b=two", "campaign": "not even an object"})");
  EXPECT_EQ(campaignPayload(payload), "a=1&b=two");
  EXPECT_TRUE(legacyReports_->reports.empty());
}

TEST_F(CampaignPayloadTest, UnreadablePayloadsAreLoggedAndReportedTwice) {
  const auto notAnObject = toBase64("[1, 2]");
  expectFailure(notAnObject, "Failed to extract payload out of '" + notAnObject + "'.");
  expectFailure(toBase64("not json at all"), "Failed to extract payload out of");
  expectFailure(toBase64(R"({"campaign": {}})"), "Failed to locate JSON field 'login_parameters'.");
  expectFailure(toBase64(R"({"login_parameters": null})"), "Cannot convert the value 'login_parameters'");
}

TEST(CampaignExtraction, GivesTheCampaignObjectAsJsonText) {
  EXPECT_EQ(extractCampaign(toBase64(R"({"campaign": {"id": 5, "name": "spring"}})")), R"({"id":5,"name":"spring"})");
  EXPECT_THROW(extractCampaign(toBase64(R"({"campaign": "spring"})")), json::JsonError);
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([] { extractCampaign("bm90IGpzb24="); }),
            "Failed to extract campaign data object out of 'bm90IGpzb24='.");
}

}  // namespace
}  // namespace tavrel::website_data
