#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/outputs/throttling_logger_output.h"
#include "communication_service/zarn_utils/logging/throttling.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/recording_logger_output.h"

namespace {

using zarn::LogEntry;
using zarn::LogLevel;
using zarn::Time;
using zarn::TimeInterval;

using zarn::testing::kDefinition;
using zarn::testing::kSecond;
constexpr std::uint64_t kStart = zarn::testing::kMay1st;

TEST(ZarnEventWindowCounter, CountsTheLastWindowToBucketPrecision) {
  zarn::EventWindowCounter counter(TimeInterval(256), 256);  // one microsecond per bucket
  for (std::uint64_t t = 1000; t < 1010; ++t) counter.Add(Time(t));
  EXPECT_EQ(counter.GetTotal(), 10u);
  counter.Add(Time(1005));
  EXPECT_EQ(counter.GetTotal(), 11u) << "older but inside the window counts";
  counter.Add(Time(1009 - 256));
  EXPECT_EQ(counter.GetTotal(), 11u) << "a whole window behind the newest bucket is ignored";
  counter.Add(Time(1009 + 250));
  EXPECT_EQ(counter.GetTotal(), 8u) << "buckets 1000 to 1003 slid out";
  counter.Add(Time(1009 + 10000));
  EXPECT_EQ(counter.GetTotal(), 1u) << "a jump past the window empties it";
}

TEST(ZarnEventWindowCounter, WindowsShorterThanTheBucketsAreRefused) {
  EXPECT_THROW(zarn::EventWindowCounter(TimeInterval(255), 256), zarn::InvalidArgumentError);
  EXPECT_THROW(zarn::EventWindowCounter(TimeInterval(1000), 0), zarn::InvalidArgumentError);
  EXPECT_THROW(zarn::ThrottlingChecker(TimeInterval(100), 5, 4), zarn::InvalidArgumentError);
  EXPECT_NO_THROW(zarn::ThrottlingChecker(TimeInterval(256), 5, 4));
}

TEST(ZarnThrottlingChecker, StartsAboveTheStartLevelAndStopsAtTheStopLevel) {
  zarn::ThrottlingChecker checker(TimeInterval(kSecond), 50, 45);
  EXPECT_EQ(checker.ToString(), "[windowSize=1 s, startThrottlingLevel=50, stopThrottlingLevel=45, blocking=0]");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(checker.AddLogTimestamp(Time(kStart + i)), 0);
  EXPECT_EQ(checker.AddLogTimestamp(Time(kStart + 50)), 1);
  EXPECT_TRUE(checker.IsBlocking());
  EXPECT_EQ(checker.ToString(), "[windowSize=1 s, startThrottlingLevel=50, stopThrottlingLevel=45, blocking=1]");
  EXPECT_EQ(checker.AddLogTimestamp(Time(kStart + 60)), 0);
  EXPECT_EQ(checker.AddLogTimestamp(Time(kStart + 2 * kSecond)), -1) << "the window emptied";
  EXPECT_EQ(zarn::ThrottlingChecker(TimeInterval(60 * kSecond), 270, 245).ToString(),
            "[windowSize=1 m, startThrottlingLevel=270, stopThrottlingLevel=245, blocking=0]");
}

class ThrottlingOutputTest : public ::testing::Test {
protected:
  std::shared_ptr<zarn::ThrottlingLoggerOutput> Make(std::vector<zarn::ThrottlingCheckerConfig> rules) {
    return std::make_shared<zarn::ThrottlingLoggerOutput>(
        inner_, std::make_shared<std::vector<zarn::ThrottlingCheckerConfig>>(std::move(rules)));
  }
  void LogAt(zarn::ThrottlingLoggerOutput& output, std::uint64_t time, const std::string& message) {
    output.Log(std::make_shared<const LogEntry>(LogLevel::DEBUG, Time(time), "r", "Ctx", message, false), kDefinition);
  }

  std::shared_ptr<zarn::testing::RecordingLoggerOutput> inner_ =
      std::make_shared<zarn::testing::RecordingLoggerOutput>(LogLevel::ERROR);
};

TEST_F(ThrottlingOutputTest, HoldsEntriesBackBetweenTheNotices) {
  auto output = Make({{TimeInterval(kSecond), 50, 45, false}});
  EXPECT_EQ(output->GetLevel(), LogLevel::ERROR);
  EXPECT_EQ(output->GetInnerOutput(), inner_);
  EXPECT_EQ(output->GetSignature(),
            "ThrottlingLoggerOutput:(dryRun:(),checkers:([windowSize=1 s, startThrottlingLevel=50, "
            "stopThrottlingLevel=45, blocking=0]),(RecordingLoggerOutput))");
  for (int i = 0; i < 50; ++i) LogAt(*output, kStart + i, "kept " + std::to_string(i));
  LogAt(*output, kStart + 50, "the 51st");
  LogAt(*output, kStart + 60, "held back");
  LogAt(*output, kStart + 2 * kSecond, "resumes");
  auto messages = inner_->Messages();
  ASSERT_EQ(messages.size(), 53u);
  EXPECT_EQ(messages[49], "kept 49");
  EXPECT_EQ(messages[50], "Start throttling logs");
  EXPECT_EQ(messages[51], "Stop throttling logs");
  EXPECT_EQ(messages[52], "resumes");
  const auto notice = inner_->Entries()[50];
  EXPECT_EQ(notice->level, LogLevel::WARNING) << "notices reach the inner output whatever its level";
  EXPECT_EQ(notice->contextName, "ThrottlingLoggerOutput");
  EXPECT_EQ(notice->rootName, "r");
  EXPECT_EQ(notice->time, Time(kStart + 50));
}

TEST_F(ThrottlingOutputTest, AnyBlockingRuleThrottles) {
  auto output = Make({{TimeInterval(kSecond), 3, 2, false}, {TimeInterval(10 * kSecond), 4, 1, false}});
  for (int i = 0; i < 5; ++i) LogAt(*output, kStart + i, "burst");
  // Two seconds on the short rule has let go, but the long one still counts the burst.
  for (int i = 0; i < 3; ++i) LogAt(*output, kStart + (2 + i) * kSecond, "later");
  EXPECT_EQ(inner_->Messages(), (std::vector<std::string>{"burst", "burst", "burst", "Start throttling logs"}));
  LogAt(*output, kStart + 30 * kSecond, "quiet again");
  EXPECT_EQ(inner_->Messages(), (std::vector<std::string>{"burst", "burst", "burst", "Start throttling logs",
                                                          "Stop throttling logs", "quiet again"}));
}

TEST_F(ThrottlingOutputTest, DryRunRulesOnlyReport) {
  auto output = Make({{TimeInterval(kSecond), 2, 1, true}});
  for (int i = 0; i < 3; ++i) LogAt(*output, kStart + i, "entry");
  LogAt(*output, kStart + 3 * kSecond, "later");
  const auto messages = inner_->Messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[3],
            "Dry run: change throttling logs state; checker=[windowSize=1 s, startThrottlingLevel=2, "
            "stopThrottlingLevel=1, blocking=1]");
  EXPECT_EQ(inner_->Entries()[3]->level, LogLevel::INFO);
  EXPECT_EQ(messages[4], "later");
  EXPECT_EQ(messages[5],
            "Dry run: change throttling logs state; checker=[windowSize=1 s, startThrottlingLevel=2, "
            "stopThrottlingLevel=1, blocking=0]");
}

}  // namespace
