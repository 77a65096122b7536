#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "problem_reports/client_application_failed_type.h"
#include "problem_reports/client_self_update_failed_type.h"
#include "problem_reports/external_integrations_failed_type.h"
#include "problem_reports/games_failed_types.h"
#include "problem_reports/issues.h"
#include "problem_reports/problem_report.h"
#include "problem_reports/problem_report_sender.h"
#include "tests/support/log_capture.h"

namespace tavrel::problem_reports {
namespace {

class PlainReport : public ProblemReport {
public:
  PlainReport(std::string type, std::string subtype, bool send = true)
      : ProblemReport(std::move(type), std::move(subtype)), send_(send) {}
  bool shouldSend() const override { return send_; }
  void fillReportData(Poco::JSON::Object& data) const override { data.set("context", "test"); }

private:
  bool send_;
};

struct Recorded {
  ReportId id;
  std::string body;
  ReportHeaders headers;
};

class RecordingTransport : public ReportTransport {
public:
  void post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) override {
    std::ostringstream text;
    body.stringify(text);
    reports.push_back({id, text.str(), headers});
  }
  std::vector<Recorded> reports;
};

TEST(ProblemReport, TypeAndSubtypeAreTrimmedAndChecked) {
  const PlainReport report("  client_application_failed ", "\tdisk_full ");
  EXPECT_EQ(report.type(), "client_application_failed");
  EXPECT_EQ(report.subtype(), "disk_full");

  const struct {
    const char* type;
    const char* subtype;
    const char* message;
  } refused[] = {
      {" ", "disk_full", "The type cannot be empty."},
      {"client", "   ", "The subtype cannot be empty."},
      {"Client ", "cLIENT", "The type and subtype cannot be the same, Client."},
  };
  for (const auto& c : refused) {
    try {
      PlainReport bad(c.type, c.subtype);
      ADD_FAILURE() << "accepted " << c.type << "/" << c.subtype;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST(ProblemReport, BodyHoldsTheSubtypeAndOnlyThePresentValues) {
  ClientApplicationFailedType::Values values;
  values.threadName = "Cacher";
  values.releaseKey = fundamentals::GameReleaseKey("zarn_1207658924");
  const ClientApplicationFailedType report("unhandled_queue_thread_exception", std::move(values));

  const auto body = report.generateData();
  EXPECT_EQ(body.getValue<std::string>("type"), "client_application_failed");
  EXPECT_EQ(body.getValue<std::string>("uuid").size(), 36u);
  const auto data = body.getObject("data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 3u);
  EXPECT_EQ(data->getValue<std::string>("problem_sub_type"), "unhandled_queue_thread_exception");
  EXPECT_EQ(data->getValue<std::string>("thread_name"), "Cacher");
  EXPECT_EQ(data->getValue<std::string>("release_key"), "zarn_1207658924");
}

TEST(ProblemReport, ObjectValuesAreCopiedUnderTheirKeys) {
  auto session = std::make_shared<Poco::JSON::Object>();
  session->set("session_id", 7);
  auto notification = std::make_shared<Poco::JSON::Object>();
  notification->set("event", "friend_online");
  ClientApplicationFailedType::Values values;
  values.databaseSession = session;
  values.pusherNotification = notification;
  const ClientApplicationFailedType report("database_failure", std::move(values));

  const auto data = report.generateData().getObject("data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 3u);
  ASSERT_TRUE(data->getObject("database_session"));
  EXPECT_EQ(data->getObject("database_session")->getValue<int>("session_id"), 7);
  ASSERT_TRUE(data->getObject("pusher_notification"));
  EXPECT_EQ(data->getObject("pusher_notification")->getValue<std::string>("event"), "friend_online");
}

std::string reportDataText(const ProblemReport& report) {
  std::ostringstream text;
  report.generateData().getObject("data")->stringify(text);
  return text.str();
}

TEST(ProblemReport, GameKindsWriteTheirIssuesAndOnlyThePresentValues) {
  const fundamentals::GameReleaseKey releaseKey("zarn_1207658924");
  const struct {
    std::string data;
    std::string expected;
  } cases[] = {
      {reportDataText(GamesPlayingFailedType("short_session", GameIssue{releaseKey})),
       R"({"game":{"release_key":"zarn_1207658924"},"problem_sub_type":"short_session"})"},
      {reportDataText(GamesPlayingFailedType(
           "working_dir_not_found",
           GameIssue{releaseKey, std::string("installed"), 18446744073709551615u, 7u, std::string("en-US")},
           std::string("gone"), std::string("/Games/Zarn"), false, PlaytaskIssue("FileTask", "/Games/Zarn/zarn"))),
       R"({"cpp_error_message":"gone","elevated":false,"game":{"installed_build_id":"18446744073709551615",)"
       R"("language":"en-US","product_state":"installed","release_key":"zarn_1207658924","target_build_id":"7"},)"
       R"("launched_playtask":{"path":"/Games/Zarn/zarn","type":"FileTask"},"problem_sub_type":"working_dir_not_found",)"
       R"("problematic_path":"/Games/Zarn"})"},
      // An extra goes as its text form, so the report still serialises.
      {reportDataText(GamesOtherFailedType("extra_download_failed", GameIssue{releaseKey}, fundamentals::nullopt,
                                           fundamentals::nullopt, true,
                                           client_base::ExtrasId(fundamentals::ProductId("12"), "55"))),
       R"x({"elevated":true,"extras_id":"55 (12)","game":{"release_key":"zarn_1207658924"},)x"
       R"("problem_sub_type":"extra_download_failed"})"},
  };
  for (const auto& item : cases) EXPECT_EQ(item.data, item.expected);

  EXPECT_EQ(GameIssue{releaseKey}.description(),
            "GRK (zarn_1207658924), product state (<NULL>), installed build ID (<NULL>), target build ID (<NULL>), "
            "language (<NULL>)");
  Poco::JSON::Object session;
  DatabaseSessionIssue("tavrel.db", std::string("store")).fillReportData(session);
  EXPECT_EQ(session.getValue<std::string>("operation"), "store");
  Poco::JSON::Object notification;
  PusherNotificationIssue("friend_online", "{}").fillReportData(notification);
  EXPECT_EQ(notification.getValue<std::string>("raw_type"), "friend_online");
}

TEST(ProblemReport, SelfUpdateValuesGoUnderTheirKeysInConstructorOrder) {
  const ClientSelfUpdateFailedType report("migration_failed", std::string("p"), std::string("d"), std::string("c"),
                                          std::string("n"), std::string("x"), std::string("r"), std::string("m"),
                                          std::string("f"), std::string("w"), std::string("a"));
  const auto data = report.generateData().getObject("data");
  ASSERT_TRUE(data);
  EXPECT_EQ(report.generateData().getValue<std::string>("type"), "client_self_update_failed");
  const std::pair<const char*, const char*> expected[] = {
      {"problematic_path", "p"}, {"destination_path", "d"}, {"context", "c"},           {"component_name", "n"},
      {"cpp_exception", "x"},    {"response_code", "r"},    {"cpp_error_message", "m"}, {"migrated_from", "f"},
      {"failure_reason", "w"},   {"process_arguments", "a"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(data->getValue<std::string>(key), value) << key;
  EXPECT_EQ(data->size(), 11u);

  const ClientSelfUpdateFailedType bare("migration_failed");
  EXPECT_EQ(bare.generateData().getObject("data")->size(), 1u);
}

TEST(ProblemReport, IntegrationValuesGoUnderTheirKeysInConstructorOrder) {
  const ExternalIntegrationsFailedType report("unknown_platform", std::string("p"), std::string("m"), std::string("i"),
                                              std::string("v"), std::string("t"), std::string("e"), std::string("k"));
  EXPECT_EQ(report.generateData().getValue<std::string>("type"), "external_integrations_failed");
  const auto data = report.generateData().getObject("data");
  ASSERT_TRUE(data);
  const std::pair<const char*, const char*> expected[] = {
      {"platform", "p"},          {"cpp_error_message", "m"},    {"plugin_id", "i"},  {"plugin_version", "v"},
      {"plugin_error_type", "t"}, {"plugin_error_message", "e"}, {"release_key", "k"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(data->getValue<std::string>(key), value) << key;
  EXPECT_EQ(data->size(), 8u);
  EXPECT_EQ(ExternalIntegrationsFailedType("unknown_platform").generateData().getObject("data")->size(), 1u);
}

class Sender : public testing::Test {
protected:
  void SetUp() override {
    sender().setEnabled(true);
    sender().setMinimumInterval(ProblemReportSender::defaultMinimumInterval);
    previous_ = sender().setTransport(transport_);
  }
  void TearDown() override {
    sender().setTransport(previous_);
    sender().setEnabled(true);
  }
  static ProblemReportSender& sender() { return ProblemReportSender::instance(); }

  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
  std::shared_ptr<ReportTransport> previous_;
};

TEST_F(Sender, OneReportPerKindWithinTheMinimumInterval) {
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "first"));
  EXPECT_FALSE(sender().send<PlainReport>("client_application_failed", "first"));
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "second"));
  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(fmt::format("{}", transport_->reports[0].id), "first (type client_application_failed)");
  EXPECT_NE(transport_->reports[1].body.find("\"problem_sub_type\":\"second\""), std::string::npos);

  sender().setMinimumInterval(std::chrono::seconds(0));
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "first"));
}

TEST_F(Sender, DisabledSendingAndVetoedReportsStartNoInterval) {
  sender().setEnabled(false);
  EXPECT_FALSE(sender().send<PlainReport>("client_application_failed", "off"));
  EXPECT_FALSE(sender().send<PlainReport>("client_application_failed", "veto", false));
  sender().setEnabled(true);
  EXPECT_FALSE(sender().send<PlainReport>("client_application_failed", "veto", false));
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "off"));
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "veto"));
  EXPECT_EQ(transport_->reports.size(), 2u);
}

TEST_F(Sender, ValueProvidersGiveHeadersOfTheReportNeverItsBody) {
  sender().registerProviderForKey("Authorization",
                                  [] { return fundamentals::Optional<std::string>("Bearer qwertyuiop1234"); });
  sender().registerProviderForKey("X-Absent", [] { return fundamentals::Optional<std::string>(); });
  EXPECT_THROW(sender().registerProviderForKey("Authorization", [] { return fundamentals::Optional<std::string>(); }),
               error_handling::TracedError);
  EXPECT_TRUE(sender().send<PlainReport>("client_application_failed", "with headers"));
  sender().unregisterProviderForKey("Authorization");
  sender().unregisterProviderForKey("X-Absent");
  EXPECT_THROW(sender().unregisterProviderForKey("X-Absent"), error_handling::TracedError);

  ASSERT_EQ(transport_->reports.size(), 1u);
  EXPECT_EQ(transport_->reports[0].headers, (ReportHeaders{{"Authorization", "Bearer qwertyuiop1234"}}));
  EXPECT_EQ(transport_->reports[0].body.find("qwertyuiop1234"), std::string::npos);

  // The transport that keeps reports in the log masks the credential.
  LoggingReportTransport logging;
  test_support::LogCapture log;
  logging.post(ReportId{"client_application_failed", "logged"}, Poco::JSON::Object(),
               {{"Authorization", "Bearer qwertyuiop1234"}});
  EXPECT_THAT(log.lines(), testing::HasSubstr("logged"));
  EXPECT_THAT(log.lines(), testing::Not(testing::HasSubstr("qwertyuiop1234")));
}

}  // namespace
}  // namespace tavrel::problem_reports
