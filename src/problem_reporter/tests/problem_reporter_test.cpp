#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <Poco/Data/DataException.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <gtest/gtest.h>

#include "file_system/directory_listing.h"
#include "fundamentals/constants.h"
#include "problem_reporter/problem_reporter.h"

namespace tavrel::problem_reporter::legacy {
namespace {

class RecordingTransport : public LegacyReportTransport {
public:
  void post(const LegacyReport& report) override { reports.push_back(report); }
  std::vector<LegacyReport> reports;
};

class LegacyReporter : public testing::Test {
protected:
  void SetUp() override {
    ProblemReporter::initialize();
    reporter().setEnabled(true);
    reporter().setMinimumInterval(ProblemReporter::defaultMinimumInterval);
    previous_ = reporter().setTransport(transport_);
  }
  void TearDown() override {
    reporter().setTransport(previous_);
    reporter().setEnabled(true);
  }
  static ProblemReporter& reporter() { return ProblemReporter::Instance(); }

  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
  std::shared_ptr<LegacyReportTransport> previous_;
};

TEST_F(LegacyReporter, ReportsCarryTheirTypeArgumentsPrefaceAndLogs) {
  reporter().processRequireElevationFailure("/Applications/Game/setup", "--silent", "/tmp");
  reporter().criticalErrorDuringClientTask(Poco::FileNotFoundException("state.json", 7), "PushGamePiecesTask",
                                           "1207658924");
  reporter().unhandledQueueThreadException("Cacher", "disk gone");

  ASSERT_EQ(transport_->reports.size(), 3u);
  const auto& elevation = transport_->reports[0];
  EXPECT_EQ(elevation.message, R"({"Arguments":{},"ProblemReport":"Process-Require-Elevation-Failure"})");
  EXPECT_EQ(elevation.preface, "executable: /Applications/Game/setup\narguments: --silent\nworkingDir: /tmp");
  EXPECT_EQ(elevation.logNames,
            (std::vector<std::string>{"com.zarn.tavrel.PrivilegedService.log", "PrivilegedServiceInstallation.log"}));

  const auto& task = transport_->reports[1];
  EXPECT_EQ(task.message, R"({"Arguments":{"productId":"1207658924","taskId":"PushGamePiecesTask"},)"
                          R"("ProblemReport":"Critical-Error-During-Client-Task"})");
  EXPECT_EQ(task.preface, "File not found (state.json (7))");

  const auto& queue = transport_->reports[2];
  EXPECT_EQ(queue.message,
            R"({"Arguments":{"threadName":"Cacher"},"ProblemReport":"Unhandled-Queue-Thread-Exception"})");
  EXPECT_EQ(queue.preface, "disk gone");
}

TEST_F(LegacyReporter, DatabaseAccessErrorNamesSessionOperationAndError) {
  reporter().databaseSessionAccessError("Tavrel DB", "store", "SQL error: no such table");
  ASSERT_EQ(transport_->reports.size(), 1u);
  const auto& report = transport_->reports[0];
  EXPECT_EQ(report.problemType, "Database-Session-Access-Error");
  EXPECT_EQ(report.message, R"({"Arguments":{"error":"SQL error: no such table","operation":"store",)"
                            R"("sessionName":"Tavrel DB"},"ProblemReport":"Database-Session-Access-Error"})");
  EXPECT_EQ(report.preface, "SQL error: no such table");
  EXPECT_TRUE(report.logNames.empty());
}

TEST_F(LegacyReporter, FinalisationAndUnknownPlatformReportsCarryTheirArguments) {
  reporter().databaseSessionFinalisationFailed("Storing settings", "SQL error -- disk I/O error");
  reporter().unknownPlatform("", "GamesDb response for GRK 'zarn_1': Game::releases");

  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(transport_->reports[0].message,
            R"({"Arguments":{"error":"SQL error -- disk I/O error","sessionName":"Storing settings"},)"
            R"("ProblemReport":"Database-Session-Finalisation-Failed"})");
  EXPECT_EQ(transport_->reports[1].message,
            R"({"Arguments":{"context":"GamesDb response for GRK 'zarn_1': Game::releases","platform":""},)"
            R"("ProblemReport":"Unknown-Platform"})");
}

TEST_F(LegacyReporter, DownloadReportsCarryTheirPropertiesAndTexts) {
  reporter().cdnRemovedFromMultiCdnPool("1207658924", "edge-a");
  reporter().failedGettingFileUrl("1207658924", "https://cs.example/products/1207658924/secure_link", 200);
  reporter().receivedResponseErrorForMultiCdn("1207658924", "bin/game", "http://cdn/a?t=*", 500);
  reporter().permanentDownloadFailure("1207658924", "bin/game", "http://cdn/a", "Timeout");
  reporter().permanentDecompressionError("1207658924", "bin/game", "http://cdn/a");
  reporter().diffPatchFailed("1207658924", "bin/game", "0123", "bad patch");

  ASSERT_EQ(transport_->reports.size(), 6u);
  EXPECT_EQ(
      transport_->reports[0].message,
      R"({"Arguments":{"cdn":"edge-a","productId":"1207658924"},"ProblemReport":"CDN-Removed-From-MultiCDN-Pool"})");
  EXPECT_EQ(transport_->reports[1].message,
            R"({"Arguments":{"httpStatus":"200","productId":"1207658924"},"ProblemReport":"Failed-Getting-File-URL"})");
  EXPECT_EQ(transport_->reports[1].preface, "https://cs.example/products/1207658924/secure_link");
  EXPECT_EQ(transport_->reports[2].preface, "file: bin/game\nurl: http://cdn/a?t=*\n");
  EXPECT_EQ(transport_->reports[3].problemType, "Permanent-Download-Failure");
  EXPECT_EQ(transport_->reports[3].preface, "url: http://cdn/a\nfilePath: bin/game\n");
  EXPECT_EQ(transport_->reports[4].problemType, "Permanent-Decompression-Failure");
  EXPECT_EQ(transport_->reports[5].preface, "targetFilePathName: bin/game\ndetails: bad patch");
}

TEST(DbProblemReport, SentForAnyErrorWhileBothDrivesHaveRoom) {
  constexpr std::uint64_t gibibyte = 1073741824;
  if (file_system::freeSpaceForPath(Poco::Path::temp()) <= gibibyte ||
      file_system::freeSpaceForPath(fundamentals::constants::defaultStoragePath()) <= gibibyte) {
    GTEST_SKIP() << "the test drives have 1 GiB or less free";
  }
  EXPECT_TRUE(shouldSendDbProblemReport("Tavrel DB", std::runtime_error("disk I/O error")));
  EXPECT_TRUE(shouldSendDbProblemReport("Tavrel DB", Poco::Data::UnknownDataBaseException("SQLite")));
}

TEST_F(LegacyReporter, OneReportPerTypeWithinTheIntervalAndNoneWhileDisabled) {
  reporter().unhandledQueueThreadException("Cacher", "first");
  reporter().unhandledQueueThreadException("Puller", "second");
  EXPECT_EQ(transport_->reports.size(), 1u);

  reporter().setMinimumInterval(std::chrono::seconds(0));
  reporter().setEnabled(false);
  reporter().unhandledQueueThreadException("Cacher", "third");
  EXPECT_EQ(transport_->reports.size(), 1u);
  reporter().setEnabled(true);
  reporter().unhandledQueueThreadException("Cacher", "fourth");
  ASSERT_EQ(transport_->reports.size(), 2u);
  EXPECT_EQ(transport_->reports[1].preface, "fourth");
}

}  // namespace
}  // namespace tavrel::problem_reporter::legacy
