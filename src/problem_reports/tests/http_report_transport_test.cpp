#include <chrono>
#include <memory>
#include <string>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>

#include "file_system/path.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/version.h"
#include "http/tests/http_test_support.h"
#include "http/tls_and_network.h"
#include "problem_reports/client_application_failed_type.h"
#include "problem_reports/http_report_transport.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/environment_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_backend.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::problem_reports {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr const char* reportingClientId = "tavrel-client-1";

class ReportsOverHttp : public testing::Test {
protected:
  void SetUp() override { start(test_support::TestBackend::Scheme::Http); }
  void TearDown() override { ProblemReportSender::uninitialise(); }

  void start(test_support::TestBackend::Scheme scheme, ProblemReportSender::HostFunction host = {}) {
    backend_ = std::make_unique<test_support::TestBackend>(scheme);
    backend_->problemReportRoutes(reportingClientId);
    if (!host) host = [url = backend_->url("/")] { return QString::fromStdString(url.substr(0, url.size() - 1)); };
    ProblemReportSender::initialise(fundamentals::stdChronoClock<std::chrono::steady_clock>, true, std::move(host),
                                    "beta", "Tavrel", fundamentals::Version(2, 0, 80, 2), reportingClientId);
    sender().registerProviderForKey("X-Instance", [] { return fundamentals::Optional<std::string>("instance-7"); });
    sender().registerProviderForKey("Authorization",
                                    [] { return fundamentals::Optional<std::string>("Bearer access-token-1"); });
    sender().registerProviderForKey("X-Nothing", [] { return fundamentals::Optional<std::string>(); });
    transport_ = std::make_shared<HttpReportTransport>();
    sender().setTransport(transport_);
  }

  static ProblemReportSender& sender() { return ProblemReportSender::instance(); }

  bool sendAndSettle(const std::string& subtype) {
    ClientApplicationFailedType::Values values;
    values.threadName = "Cacher";
    const bool accepted = sender().send<ClientApplicationFailedType>(subtype, std::move(values));
    http::testing_support::processEventsUntil([&] { return transport_->hasSentAllReports(); },
                                              std::chrono::seconds(10));
    return accepted;
  }

  std::unique_ptr<test_support::TestBackend> backend_;
  std::shared_ptr<HttpReportTransport> transport_;
};

TEST_F(ReportsOverHttp, ReportIsPostedAsJsonWithProviderHeaders) {
  test_support::LogCapture log;
  ASSERT_TRUE(sendAndSettle("unhandled_queue_thread_exception"));

  const auto requests = backend_->requests(std::string("/clients/") + reportingClientId + "/events");
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type").value_or(""), "application/json");
  EXPECT_EQ(request.header("X-Instance").value_or(""), "instance-7");
  EXPECT_FALSE(request.header("X-Nothing"));
  EXPECT_EQ(request.header("Content-Length").value_or(""), std::to_string(request.body.size()));
  EXPECT_THAT(request.body, Not(HasSubstr("\": ")));
  EXPECT_THAT(request.body, Not(HasSubstr("\n")));
  EXPECT_THAT(request.body, StartsWith(R"({"data":)"));

  const auto body = Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Object::Ptr>();
  EXPECT_EQ(body->getValue<std::string>("type"), "client_application_failed");
  const auto data = body->getObject("data");
  EXPECT_EQ(data->getValue<std::string>("problem_sub_type"), "unhandled_queue_thread_exception");
  EXPECT_EQ(data->getValue<std::string>("thread_name"), "Cacher");
  const auto meta = body->getObject("meta");
  EXPECT_EQ(meta->getValue<std::string>("application_type"), "Tavrel");
  EXPECT_EQ(meta->getValue<std::string>("component_version"), "2.0.80.2");
  EXPECT_EQ(meta->getValue<std::string>("update_channel"), "beta");
  EXPECT_EQ(meta->getValue<std::string>("environment"), service_library::EnvironmentSettings::GetEnvironmentName());
  EXPECT_EQ(meta->getObject("operating_system")->getValue<std::string>("name"), "osx");
  // Outside production the machine names itself.
  EXPECT_EQ(meta->has("hostname"), !service_library::EnvironmentSettings::IsProduction());
  EXPECT_THAT(log.lines(), HasSubstr("Successfully sent problem report 'unhandled_queue_thread_exception (type "
                                     "client_application_failed)'."));
}

TEST_F(ReportsOverHttp, AccessTokenNeverTravelsInTheClear) {
  ASSERT_TRUE(sendAndSettle("plain_http"));
  ASSERT_EQ(backend_->requestCount(), 1u);
  EXPECT_FALSE(backend_->requests()[0].header("Authorization"));

  start(test_support::TestBackend::Scheme::Https);
  ASSERT_TRUE(sendAndSettle("over_https"));
  ASSERT_EQ(backend_->requestCount(), 1u);
  EXPECT_EQ(backend_->requests()[0].header("Authorization").value_or(""), "Bearer access-token-1");
}

TEST_F(ReportsOverHttp, OnlyNoContentCountsAsSent) {
  const std::string path = std::string("/clients/") + reportingClientId + "/events";
  for (const int status : {200, 202, 500}) {
    backend_->route("POST", path, test_support::CannedResponse{.status = status});
    test_support::LogCapture log;
    ASSERT_TRUE(sendAndSettle("status_" + std::to_string(status)));
    EXPECT_THAT(log.lines(), HasSubstr("and the HTTP status code " + std::to_string(status) + ".")) << status;
    EXPECT_THAT(log.lines(), Not(HasSubstr("Successfully sent"))) << status;
  }
}

TEST_F(ReportsOverHttp, RefusedConnectionIsLoggedWithoutStatus) {
  start(test_support::TestBackend::Scheme::Http, [] { return QString("http://127.0.0.1:1"); });
  test_support::LogCapture log;
  ASSERT_TRUE(sendAndSettle("refused"));
  EXPECT_THAT(log.lines(), HasSubstr("and the HTTP status code <NULL>."));
}

TEST_F(ReportsOverHttp, MissingCertificateBundleFailsTheSendOnly) {
  start(test_support::TestBackend::Scheme::Https, [] {
    http::loadSslCertificates(file_system::Path("/nonexistent/tavrel/rootCA.pem"));
    return QString("https://127.0.0.1:1");
  });
  test_support::LogCapture log;
  EXPECT_FALSE(sendAndSettle("no_bundle"));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to schedule problem report."));
  EXPECT_EQ(backend_->requestCount(), 0u);
}

TEST_F(ReportsOverHttp, WaitingForReportsEndsWhenNothingIsOnItsWayOrTheTimeIsUp) {
  EXPECT_EQ(sender().headerValue("X-Instance").value_or(""), "instance-7");
  EXPECT_FALSE(sender().headerValue("X-Unknown"));
  EXPECT_EQ(sender().complainInterval(), std::chrono::seconds(600));

  backend_->route("POST", std::string("/clients/") + reportingClientId + "/events",
                  test_support::CannedResponse{.status = 204, .delay = std::chrono::seconds(1)});
  ClientApplicationFailedType::Values values;
  ASSERT_TRUE(sender().send<ClientApplicationFailedType>("slow_service", std::move(values)));
  EXPECT_FALSE(sender().hasSentAllReports());
  test_support::LogCapture log;
  http::testing_support::runOffMainThread([] {
    waitForAllReports(std::chrono::milliseconds(50));
    return true;
  });
  EXPECT_THAT(log.lines(), HasSubstr("Failed to wait for problem reports to be sent."));
  EXPECT_THAT(log.lines(), HasSubstr("The waiting timeout was triggered."));
  http::testing_support::runOffMainThread([] {
    waitForAllReports(std::chrono::milliseconds(0));
    return true;
  });
  EXPECT_TRUE(sender().hasSentAllReports());

  ProblemReportSender::uninitialise();
  EXPECT_FALSE(sender().environment());
  EXPECT_FALSE(sender().headerValue("X-Instance"));
}

}  // namespace
}  // namespace tavrel::problem_reports
