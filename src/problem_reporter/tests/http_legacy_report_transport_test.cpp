#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include "http/tests/http_test_support.h"
#include "problem_reporter/http_legacy_report_transport.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reporter/tests/common_members.h"
#include "service_library/application_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_backend.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::problem_reporter::legacy {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct PostedForm {
  std::string message;
  std::string snippet;
};

class LegacyReportsOverHttp : public testing::Test {
protected:
  void SetUp() override {
    backend_.problemReportRoutes("unused");
    ProblemReporter::initialize();
    reporter().setEnabled(true);
    reporter().setMinimumInterval(std::chrono::seconds(0));
    const auto url = backend_.url("/");
    transport_ = std::make_shared<HttpLegacyReportTransport>([url] { return url.substr(0, url.size() - 1); });
    previous_ = reporter().setTransport(transport_);
  }
  void TearDown() override {
    reporter().setTransport(previous_);
    reporter().setMinimumInterval(ProblemReporter::defaultMinimumInterval);
  }

  static ProblemReporter& reporter() { return ProblemReporter::Instance(); }

  void settle() {
    http::testing_support::processEventsUntil([&] { return transport_->hasSentAllReports(); },
                                              std::chrono::seconds(10));
  }

  // The form as a standard decoder reads it.
  PostedForm lastForm() const {
    const auto requests = backend_.requests("/problem.php");
    if (requests.empty()) return {};
    // A form decoder reads "+" as a blank before it decodes the percent escapes.
    QUrlQuery form(QString::fromStdString(requests.back().body).replace('+', ' '));
    const auto value = [&form](const char* key) { return form.queryItemValue(key, QUrl::FullyDecoded).toStdString(); };
    return {testing_support::withoutCommonMembers(value("problem_message")),
            QByteArray::fromBase64(QByteArray::fromStdString(value("log_snippet"))).toStdString()};
  }

  test_support::TestBackend backend_;
  std::shared_ptr<HttpLegacyReportTransport> transport_;
  std::shared_ptr<LegacyReportTransport> previous_;
};

TEST_F(LegacyReportsOverHttp, FormCarriesTheMessageAndTheLogSnippetIntact) {
  const std::filesystem::path logs = service_library::ApplicationEnvironment::GetLogsPath();
  std::filesystem::create_directories(logs);
  std::string longLog(6000, 'a');
  for (std::size_t i = 0; i < longLog.size(); ++i) longLog[i] = static_cast<char>('a' + i % 26);
  std::ofstream(logs / "com.zarn.tavrel.PrivilegedService.log") << longLog;
  std::filesystem::remove(logs / "PrivilegedServiceInstallation.log");

  test_support::LogCapture log;
  reporter().processRequireElevationFailure("/opt/game/setup", "--mode=a+b&c", "/tmp");
  settle();

  const auto requests = backend_.requests("/problem.php");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("Content-Length").value_or(""), std::to_string(requests[0].body.size()));

  const auto form = lastForm();
  EXPECT_EQ(form.message, R"({"Arguments":{},"ProblemReport":"Process-Require-Elevation-Failure"})");
  EXPECT_THAT(form.snippet, StartsWith("executable: /opt/game/setup\narguments: --mode=a+b&c\nworkingDir: /tmp\n\n"));
  EXPECT_THAT(form.snippet, HasSubstr("\n\n'com.zarn.tavrel.PrivilegedService.log' contents:\n" +
                                      longLog.substr(longLog.size() - attachedLogTailBytes) +
                                      "\n\n'PrivilegedServiceInstallation.log' contents:\n<failed to retrieve>"));
  EXPECT_THAT(log.lines(), HasSubstr("Failed reading from log file 'PrivilegedServiceInstallation.log'."));
  EXPECT_THAT(log.lines(), HasSubstr("The problem report was successfully sent."));
}

TEST_F(LegacyReportsOverHttp, PlusAmpersandAndEqualsSurviveInTheMessage) {
  reporter().unknownPlatform("a+b&c=d", "x==y");
  settle();
  EXPECT_EQ(lastForm().message, R"({"Arguments":{"context":"x==y","platform":"a+b&c=d"},)"
                                R"("ProblemReport":"Unknown-Platform"})");
}

TEST_F(LegacyReportsOverHttp, OnlyOkCountsAsSent) {
  backend_.route("POST", "/problem.php", test_support::CannedResponse{.status = 204});
  test_support::LogCapture noContent;
  reporter().campaignPayloadFailure("bad payload");
  settle();
  EXPECT_THAT(noContent.lines(), HasSubstr("The problem report failed to be submitted with code '204'"));

  transport_ = std::make_shared<HttpLegacyReportTransport>([] { return std::string("http://127.0.0.1:1"); });
  reporter().setTransport(transport_);
  test_support::LogCapture refused;
  reporter().campaignPayloadFailure("bad payload");
  settle();
  EXPECT_THAT(refused.lines(), HasSubstr("The problem report failed to be sent, Qt error"));
  EXPECT_THAT(refused.lines(), HasSubstr("Response code: N/A."));
}

TEST_F(LegacyReportsOverHttp, CredentialsInAddressesAndCommandLinesAreMasked) {
  const struct {
    std::string url;
    bool masked;
  } cases[] = {
      {"https://cdn.example/chunk/0a1b?token=f00dfeedcafe1234&expires=99", true},
      {"https://cdn.example/chunk/0a1b?Signature=abcdef0123456789&Expires=99", true},
      {"https://cdn.example/chunk/0a1b?access_token=abcdef0123456789", true},
      {"https://cdn.example/chunk/0a1b", false},
  };
  for (const auto& item : cases) {
    reporter().permanentDecompressionError("1207658924", "game/data.pak", item.url);
    settle();
    const auto snippet = lastForm().snippet;
    EXPECT_EQ(snippet.find(item.url) == std::string::npos, item.masked) << item.url;
    EXPECT_THAT(snippet, HasSubstr("filePath: game/data.pak\n")) << item.url;
  }
  reporter().processRequireElevationFailure("/opt/game/setup", "--silent --refresh_token=0123456789abcdef -v", "/tmp");
  settle();
  EXPECT_THAT(lastForm().snippet, Not(HasSubstr("0123456789abcdef")));
  EXPECT_THAT(lastForm().snippet, HasSubstr("arguments: --silent "));
  EXPECT_THAT(lastForm().snippet, HasSubstr(" -v\n"));
}

}  // namespace
}  // namespace tavrel::problem_reporter::legacy
