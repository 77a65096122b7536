#include "user_library/upload_external_achievements_task.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "tests/support/log_capture.h"
#include "user_library/tests/achievements_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using testing::HasSubstr;
using testing_support::backendDefinition;
using testing_support::reportedUnlock;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool uploadTaskLogging = test_support::startTestLoggerBeforeTests({});

struct RecordedReports : problem_reports::ReportTransport, problem_reporter::legacy::LegacyReportTransport {
  void post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
            const problem_reports::ReportHeaders&) override {
    std::ostringstream text;
    body.stringify(text);
    std::lock_guard lock(mutex);
    typed.push_back(id.subtype + " " + text.str());
  }
  void post(const problem_reporter::legacy::LegacyReport& report) override {
    std::lock_guard lock(mutex);
    legacy.push_back(report.message);
  }
  std::mutex mutex;
  std::vector<std::string> typed;
  std::vector<std::string> legacy;
};

class UploadExternalAchievementsTaskTest : public testing_support::AchievementsBackendTest {
protected:
  UploadExternalAchievementsTaskTest() {
    previousTyped_ = problem_reports::ProblemReportSender::instance().setTransport(reports_);
    previousLegacy_ = problem_reporter::legacy::ProblemReporter::Instance().setTransport(reports_);
    problem_reports::ProblemReportSender::instance().setMinimumInterval(std::chrono::seconds(0));
    problem_reporter::legacy::ProblemReporter::Instance().setMinimumInterval(std::chrono::seconds(0));
  }
  ~UploadExternalAchievementsTaskTest() override {
    problem_reports::ProblemReportSender::instance().setTransport(previousTyped_);
    problem_reporter::legacy::ProblemReporter::Instance().setTransport(previousLegacy_);
  }

  UploadExternalAchievementsTask::Ptr makeTask(const GameReleaseKey& key, std::vector<Achievement> achievements) {
    UploadExternalAchievementsTask::Ptr task(new UploadExternalAchievementsTask(
        *manager_, key, std::move(achievements),
        LanguageProvider([] { return fundamentals::language::Language("en-US"); }),
        external_platforms::PluginId{fundamentals::SupportedPlatform("steam"), "uid-1"},
        fundamentals::Version("1.2.3.4")));
    const auto record = [this](const char* name) {
      return [this, name](const GameReleaseKey& key) { outcomes_.push_back(std::string(name) + " " + key.str()); };
    };
    QObject::connect(task.get(), &UploadExternalAchievementsTask::uploadSuccess, record("success"));
    QObject::connect(task.get(), &UploadExternalAchievementsTask::uploadSkipped, record("skipped"));
    QObject::connect(task.get(), &UploadExternalAchievementsTask::uploadFailure, record("failure"));
    QObject::connect(task.get(), &UploadExternalAchievementsTask::uploadAbort, record("abort"));
    return task;
  }

  // Runs the task as its sub-system does; the outcome signals are recorded on that thread.
  std::vector<std::string> runTask(UploadExternalAchievementsTask::Ptr task) {
    outcomes_.clear();
    EXPECT_TRUE(run([&] { return task->doWork(); }));
    return outcomes_;
  }

  std::shared_ptr<RecordedReports> reports_ = std::make_shared<RecordedReports>();
  std::shared_ptr<problem_reports::ReportTransport> previousTyped_;
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previousLegacy_;
  std::vector<std::string> outcomes_;
};

TEST_F(UploadExternalAchievementsTaskTest, EachRunEndsInOneOutcome) {
  const GameReleaseKey steam("steam_1");
  const GameReleaseKey generic("generic_1");
  serveRelease(steam, {backendDefinition("A")});
  serveRelease(generic, {backendDefinition("A")});
  test_support::LogCapture log;
  EXPECT_EQ(runTask(makeTask(steam, {})), std::vector<std::string>{"skipped steam_1"});
  EXPECT_THAT(log.lines(), HasSubstr("Starting task to upload 0 achievement(s) for game 'steam_1' for user '7'."));
  EXPECT_EQ(runTask(makeTask(steam, {reportedUnlock("A")})), std::vector<std::string>{"success steam_1"});
  EXPECT_EQ(uploads(steam).size(), 1u);
  EXPECT_EQ(runTask(makeTask(generic, {reportedUnlock("A")})), std::vector<std::string>{"success generic_1"});
  EXPECT_TRUE(uploads(generic).empty());

  auto aborted = makeTask(GameReleaseKey("steam_2"), {reportedUnlock("A")});
  aborted->onAuthLost();
  EXPECT_EQ(runTask(aborted), std::vector<std::string>{"abort steam_2"});
  EXPECT_TRUE(reports_->typed.empty());
}

TEST_F(UploadExternalAchievementsTaskTest, TheStoresOwnAndUnknownReleasesAreRefused) {
  for (const char* key : {"zarn_1", "unknown_1"}) {
    EXPECT_THROW(makeTask(GameReleaseKey(key), {reportedUnlock("A")}), error_handling::TracedError) << key;
  }
}

TEST_F(UploadExternalAchievementsTaskTest, AFailedUploadKeepsTheCachedListingAndIsReportedTwice) {
  const GameReleaseKey steam("steam_1");
  serveRelease(steam, {backendDefinition("A")});
  backend_.route("POST", uploadPath(steam), test_support::CannedResponse{.status = 500, .body = "down"});
  test_support::LogCapture log;
  EXPECT_EQ(runTask(makeTask(steam, {reportedUnlock("A")})), std::vector<std::string>{"failure steam_1"});
  EXPECT_THAT(log.lines(), HasSubstr("Upload external achievements task failed: "));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to store achievements for game 'steam_1' with code '500"));
  EXPECT_EQ(rowsIn("UserAchievements"), 1);
  ASSERT_EQ(reports_->typed.size(), 1u);
  EXPECT_THAT(reports_->typed[0], HasSubstr("achievements-upload-failure"));
  EXPECT_THAT(reports_->typed[0], HasSubstr(R"("plugin_id":"pluginID/steam_uid-1")"));
  EXPECT_THAT(reports_->typed[0], HasSubstr(R"("plugin_version":"1.2.3.4")"));
  EXPECT_THAT(reports_->typed[0], HasSubstr(R"("release_key":"steam_1")"));
  ASSERT_EQ(reports_->legacy.size(), 1u);
  EXPECT_THAT(reports_->legacy[0], HasSubstr("ExternalAchievements-Upload-Error"));
  EXPECT_THAT(reports_->legacy[0], HasSubstr("steam_1"));
}

}  // namespace
}  // namespace tavrel::user_library::internals
