#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "communication_service/zarn_utils/logging/logging_filter.h"
#include "communication_service/zarn_utils/logging/outputs/caching_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/console_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/file_logger_output.h"
#include "communication_service/zarn_utils/logging/outputs/filtering_logger_output.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/recording_logger_output.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::readTextFile;
using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn::LogEntry;
using zarn::LogLevel;
using zarn::testing::RecordingLoggerOutput;

using zarn::testing::kDefinition;
using zarn::testing::kMay1st;

std::shared_ptr<const LogEntry> Entry(LogLevel level, const std::string& context, const std::string& message,
                                      bool raw = false) {
  return std::make_shared<const LogEntry>(level, zarn::Time(kMay1st + 500000), "r", context, message, raw);
}

// Captures what a console output writes to one standard stream.
class StreamCapture {
public:
  explicit StreamCapture(std::ostream& stream) : stream_(stream), previous_(stream.rdbuf(captured_.rdbuf())) {}
  ~StreamCapture() { stream_.rdbuf(previous_); }
  std::string Text() const { return captured_.str(); }

private:
  std::ostream& stream_;
  std::ostringstream captured_;
  std::streambuf* previous_;
};

TEST(ZarnConsoleLoggerOutput, WritesLevelNumbersAndRawDataOnlyWhenAllowed) {
  StreamCapture out(std::cout);
  zarn::ConsoleLoggerOutput console(LogLevel::INFO, false, false, false);
  EXPECT_EQ(console.GetSignature(), "ConsoleLoggerOutput:(INFO,0,0,0)");
  console.Log(Entry(LogLevel::INFO, "Scheduler", "before the writer exists"), kDefinition);
  ASSERT_TRUE(console.Initialize());
  EXPECT_TRUE(console.Initialize());
  console.Log(Entry(LogLevel::INFO, "Scheduler", "started"), kDefinition);
  console.Log(Entry(LogLevel::DEBUG, "Dump", "raw bytes", true), kDefinition);
  EXPECT_EQ(out.Text(), "2024-05-01T10:20:30.500000+00:00 host app: 2 [Scheduler] started\n");

  zarn::ConsoleLoggerOutput raw(LogLevel::INFO, false, false, true);
  raw.Initialize();
  raw.Log(Entry(LogLevel::DEBUG, "Dump", "raw bytes", true), kDefinition);
  EXPECT_EQ(out.Text(), "2024-05-01T10:20:30.500000+00:00 host app: 2 [Scheduler] started\nraw bytes");
}

TEST(ZarnConsoleLoggerOutput, ColoursTheFrameLevelAndTestContexts) {
  StreamCapture err(std::cerr);
  zarn::ConsoleLoggerOutput console(LogLevel::TRACE, true, true, false);
  EXPECT_EQ(console.GetSignature(), "ConsoleLoggerOutput:(TRACE,1,1,0)");
  console.Initialize();
  console.Log(Entry(LogLevel::ERROR, "Db", "m"), kDefinition);
  console.Log(Entry(LogLevel::WARNING, "MyTestCase", "t"), kDefinition);
  const std::string time = "2024-05-01T10:20:30.500000+00:00 host app: ";
  EXPECT_EQ(err.Text(), "\x1b[0;35m" + time + "\x1b[0;31m4\x1b[0;35m [\x1b[1;35mDb\x1b[0;35m] \x1b[0mm\n" +
                            "\x1b[1;35m" + time + "\x1b[0;33m3\x1b[1;35m [\x1b[1;36mMyTestCase\x1b[1;35m] \x1b[1;36mt" +
                            "\x1b[0m\n");
}

TEST(ZarnFileLoggerOutput, WritesNamedLevelsAndAppendsOrTruncates) {
  TemporaryFolder folder;
  const auto path = folder.path() / "svc.log";
  writeTextFile(path, "earlier\n");
  {
    zarn::FileLoggerOutput file(LogLevel::INFO, path.string(), false);
    EXPECT_EQ(file.GetSignature(), "FileLoggerOutput:(INFO," + path.string() + ",0)");
    ASSERT_TRUE(file.Initialize());
    file.Log(Entry(LogLevel::WARNING, "Scheduler", "late"), kDefinition);
    file.Log(Entry(LogLevel::DEBUG, "Dump", "raw", true), kDefinition);
    EXPECT_EQ(readTextFile(path), "earlier\n2024-05-01T10:20:30.500000+00:00 host app: WARNING [Scheduler] late\nraw")
        << "each line is flushed as it is written";
  }
  zarn::FileLoggerOutput truncating(LogLevel::INFO, path.string(), true);
  ASSERT_TRUE(truncating.Initialize());
  truncating.Log(Entry(static_cast<LogLevel>(9), "X", "odd"), kDefinition);
  EXPECT_EQ(readTextFile(path), "2024-05-01T10:20:30.500000+00:00 host app: UNKNOWN [X] odd\n");
}

TEST(ZarnFileLoggerOutput, FailsWhereTheFileCannotBeOpenedAndReopensAfterAMove) {
  TemporaryFolder folder;
  zarn::FileLoggerOutput missingFolder(LogLevel::INFO, (folder.path() / "no" / "svc.log").string(), false);
  EXPECT_FALSE(missingFolder.Initialize());

  const auto path = folder.path() / "svc.log";
  zarn::FileLoggerOutput file(LogLevel::INFO, path.string(), false);
  ASSERT_TRUE(file.Initialize());
  file.LogData("one\n");
  std::filesystem::rename(path, folder.path() / "svc.log.old");
  file.Reopen();
  file.LogData("two\n");
  EXPECT_EQ(readTextFile(folder.path() / "svc.log.old"), "one\n");
  EXPECT_EQ(readTextFile(path), "two\n");
}

class RotatingFileTest : public ::testing::Test {
protected:
  std::string Read(const std::string& suffix = "") { return readTextFile(path_.string() + suffix); }
  bool Exists(const std::string& suffix) { return std::filesystem::exists(path_.string() + suffix); }

  TemporaryFolder folder_;
  std::filesystem::path path_ = folder_.path() / "logs" / "app.log";
};

TEST_F(RotatingFileTest, RollsOverAfterTheLineThatCrossesTheThreshold) {
  zarn::RotatingFileLoggerOutput rotating(LogLevel::INFO, path_.string(), 100, 2);
  EXPECT_EQ(rotating.GetSignature(), "RotatingFileLoggerOutput:(INFO," + path_.string() + ",100,2)");
  ASSERT_TRUE(rotating.Initialize()) << "the missing folder is created";
  const std::string line(60, 'a');
  rotating.LogData(line);
  rotating.LogData(line);
  EXPECT_EQ(Read(".0"), line + line) << "120 bytes crossed 100";
  EXPECT_EQ(Read(), "");
  rotating.LogData("b");
  rotating.Rollover();
  EXPECT_EQ(Read(".1"), line + line);
  EXPECT_EQ(Read(".0"), "b");
  rotating.LogData("c");
  rotating.Rollover();
  EXPECT_EQ(Read(".1"), "b") << "only two rotated copies are kept";
  EXPECT_EQ(Read(".0"), "c");
  EXPECT_FALSE(Exists(".2"));

  rotating.LogData(std::string(100, 'x'));
  EXPECT_EQ(Read(), std::string(100, 'x')) << "exactly at the threshold stays";
}

TEST_F(RotatingFileTest, AFileAlreadyPastTheThresholdRollsAfterItsFirstLine) {
  writeTextFile(path_, std::string(500, 'o'));
  zarn::RotatingFileLoggerOutput rotating(LogLevel::INFO, path_.string(), 100, 3);
  ASSERT_TRUE(rotating.Initialize());
  rotating.Log(Entry(LogLevel::INFO, "Ctx", "new"), kDefinition);
  EXPECT_EQ(Read(".0"), std::string(500, 'o') + "2024-05-01T10:20:30.500000+00:00 host app: INFO [Ctx] new\n");
  EXPECT_EQ(Read(), "");
}

TEST_F(RotatingFileTest, WithoutCopiesTheFileIsTruncated) {
  zarn::RotatingFileLoggerOutput rotating(LogLevel::INFO, path_.string(), 10, 0);
  ASSERT_TRUE(rotating.Initialize());
  rotating.LogData(std::string(20, 'z'));
  EXPECT_EQ(Read(), "");
  EXPECT_FALSE(Exists(".0"));
}

TEST_F(RotatingFileTest, RelativePathsAreFixedAtConstructionAndBlockedFoldersFail) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  zarn::RotatingFileLoggerOutput relative(LogLevel::INFO, "rel/app.log", 10, 1);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(relative.Initialize());
  relative.LogData("x");
  EXPECT_EQ(readTextFile(folder_.path() / "rel" / "app.log"), "x");

  writeTextFile(folder_.path() / "blocked", "a file where a folder should be");
  zarn::RotatingFileLoggerOutput blocked(LogLevel::INFO, (folder_.path() / "blocked" / "app.log").string(), 10, 1);
  EXPECT_FALSE(blocked.Initialize());
  EXPECT_EQ(readTextFile(folder_.path() / "blocked"), "a file where a folder should be");
}

class CachingOutputTest : public ::testing::Test {
protected:
  zarn::threading::DefaultThreadFactory threads_;
  std::shared_ptr<RecordingLoggerOutput> inner_ = std::make_shared<RecordingLoggerOutput>(LogLevel::INFO);
};

TEST_F(CachingOutputTest, WritesOnItsWorkerAndFlushesOnStop) {
  {
    zarn::CachingLoggerOutput caching(threads_, inner_, true, 0, 0);
    EXPECT_EQ(caching.GetSignature(), "CachingLoggerOutput:(1,0,0,(RecordingLoggerOutput))");
    EXPECT_EQ(caching.GetLevel(), LogLevel::INFO);
    EXPECT_EQ(caching.GetInnerOutput(), inner_);
    ASSERT_TRUE(caching.Initialize());
    EXPECT_EQ(inner_->initializations, 1);
    caching.Log(Entry(LogLevel::INFO, "C", "one"), kDefinition);
    EXPECT_EQ(inner_->WaitFor(1).size(), 1u);
    inner_->Hold();
    caching.Log(Entry(LogLevel::INFO, "C", "two"), kDefinition);
    inner_->WaitUntilHeld();
    caching.Log(Entry(LogLevel::INFO, "C", "three"), kDefinition);
    inner_->Release();
  }
  EXPECT_EQ(inner_->Messages(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(inner_->LastDefinition().hostname, "host");
}

// Starts nothing until the owner joins, so a test decides when the worker first runs.
class JoinStartedThreads : public zarn::threading::IThreadFactory {
public:
  class DeferredThread : public zarn::threading::IThread {
  public:
    explicit DeferredThread(std::function<void()> function) : function_(std::move(function)) {}
    void Join() override {
      function_();
      joinable_ = false;
    }
    bool Joinable() const override { return joinable_; }
    void Detach() override { joinable_ = false; }

  private:
    std::function<void()> function_;
    bool joinable_ = true;
  };

  std::unique_ptr<zarn::threading::IThread> SpawnThread(std::function<void()> function,
                                                        const std::string&) const override {
    return std::make_unique<DeferredThread>(std::move(function));
  }
};

TEST_F(CachingOutputTest, AtDestructionQueuedEntriesAreWrittenOnlyWithFlushOnStop) {
  const JoinStartedThreads deferred;
  for (const bool flushOnStop : {false, true}) {
    auto inner = std::make_shared<RecordingLoggerOutput>(LogLevel::INFO);
    {
      zarn::CachingLoggerOutput caching(deferred, inner, flushOnStop, 0, 0);
      ASSERT_TRUE(caching.Initialize());
      caching.Log(Entry(LogLevel::INFO, "C", "a"), kDefinition);
      caching.Log(Entry(LogLevel::INFO, "C", "b"), kDefinition);
    }
    const std::vector<std::string> expected =
        flushOnStop ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{};
    EXPECT_EQ(inner->Messages(), expected);
  }
}

TEST_F(CachingOutputTest, AFullQueueDropsTheOldestAndSaysHowMany) {
  {
    zarn::CachingLoggerOutput caching(threads_, inner_, true, 3, 0);
    ASSERT_TRUE(caching.Initialize());
    inner_->Hold();
    caching.Log(Entry(LogLevel::INFO, "C", "held"), kDefinition);
    inner_->WaitUntilHeld();
    for (int i = 0; i < 8; ++i) caching.Log(Entry(LogLevel::INFO, "C", std::to_string(i)), kDefinition);
    inner_->Release();
  }
  EXPECT_EQ(inner_->Messages(),
            (std::vector<std::string>{"held", "Dropped 5 log entries: the log queue was full", "5", "6", "7"}));
  EXPECT_EQ(inner_->Entries()[1]->level, LogLevel::WARNING);
  EXPECT_EQ(inner_->Entries()[1]->contextName, "CachingLoggerOutput");
}

TEST_F(CachingOutputTest, FailsWhenTheInnerOutputFails) {
  inner_->initializeResult = false;
  zarn::CachingLoggerOutput caching(threads_, inner_, true, 0, 0);
  EXPECT_FALSE(caching.Initialize());
}

TEST(ZarnFilteringLoggerOutput, NegativeDropsAndPositiveAdmitsBelowTheLevel) {
  auto inner = std::make_shared<RecordingLoggerOutput>(LogLevel::WARNING);
  auto filter = std::make_shared<zarn::LoggingFilter>();
  filter->AddNegativeCriteria("", ".*secret.*");
  zarn::FilteringLoggerOutput negativeOnly(inner, filter);
  EXPECT_EQ(negativeOnly.GetLevel(), LogLevel::WARNING);

  filter->AddPositiveCriteria("Http.*", "");
  zarn::FilteringLoggerOutput filtering(inner, filter);
  EXPECT_EQ(filtering.GetLevel(), LogLevel::TRACE);
  EXPECT_EQ(filtering.GetLoggingFilter(), filter);
  EXPECT_EQ(filtering.GetSignature(), "FilteringLoggerOutput:(" + filter->ToString() + ",(RecordingLoggerOutput))");
  EXPECT_TRUE(filtering.Initialize());
  filtering.Log(Entry(LogLevel::DEBUG, "HttpClient", "admitted below the level"), kDefinition);
  filtering.Log(Entry(LogLevel::DEBUG, "Scheduler", "dropped below the level"), kDefinition);
  filtering.Log(Entry(LogLevel::ERROR, "Scheduler", "at the level"), kDefinition);
  filtering.Log(Entry(LogLevel::FATAL, "HttpClient", "a secret"), kDefinition);
  EXPECT_FALSE(filtering.Match(*Entry(LogLevel::FATAL, "Any", "secret")));
  EXPECT_EQ(inner->Messages(), (std::vector<std::string>{"admitted below the level", "at the level"}));
}

}  // namespace
