#include "service_library/logger.h"
#include "service_library/environment_settings.h"
#include "service_library/recent_memory_buffer_channel.h"

#include "tests/support/temporary_root.h"

#include <Poco/Exception.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace tavrel::service_library;
using tavrel::test_support::TemporaryFolder;
using testing::HasSubstr;
using testing::Not;

namespace {

struct LogSetup {
  std::string name = "Client";
  std::string filePath;
  Logger::ChannelLevels channels;
  unsigned level = 6;
  unsigned maxFiles = 5;
  unsigned maxFileSizeMb = 5;
  bool split = false;
};

void switchTo(const LogSetup& setup) {
  Logger::ChangeLogFile(setup.name, setup.filePath, "2.0.89.99", "2025-10-15 15:45", setup.channels, setup.level,
                        setup.maxFiles, setup.maxFileSizeMb, ConsoleChannelStream::NoConsole, setup.split);
}

std::vector<std::string> readLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream stream(file);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string readAll(const fs::path& file) {
  std::ifstream stream(file);
  std::stringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

fs::path insertedChannelFile(const fs::path& file, const std::string& channel) {
  return file.parent_path() / (file.stem().string() + "-" + channel + file.extension().string());
}

fs::path environmentFile() {
  return fs::path(std::getenv("TAVREL_SHARED_DIR")) / "ZARN.com" / "Tavrel" / "environment.json";
}

// Files are written without a flush per line; switching to another file closes and flushes them.
class LoggerTest : public testing::Test {
protected:
  void SetUp() override { internals::resetEnvironmentSettings(); }
  void TearDown() override {
    fs::remove(environmentFile());
    internals::resetEnvironmentSettings();
  }

  void start(LogSetup setup) {
    if (setup.filePath.empty()) {
      setup.filePath = mainFile().string();
    }
    switchTo(setup);
  }
  void closeFiles() {
    LogSetup parking;
    parking.name = "Parking";
    parking.filePath = (parking_.path() / "Parking.log").string();
    switchTo(parking);
  }
  fs::path mainFile() const { return logs_.path() / "Logs" / "Client.log"; }

  TemporaryFolder logs_;
  TemporaryFolder parking_;
};

TEST_F(LoggerTest, LinesFollowThePatternAndBeginWithTheStartLines) {
  start({});
  Logger::Warning("Installing {} into '{}'.", 42, "/games");
  closeFiles();

  const auto lines = readLines(mainFile());
  ASSERT_GE(lines.size(), 4u);
  const std::string stamp = R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
  const std::string thread = R"(\[[^\]]*\(\d+\)\] \[TID \d+\]\[Client\]: )";
  EXPECT_TRUE(std::regex_match(lines[0],
                               std::regex(stamp + R"(\[Information\])" + thread +
                                          R"(Log started\. Application version: 2\.0\.89\.99 \(2025-10-15 15:45\)\.)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1],
                               std::regex(stamp + R"(\[Information\])" + thread + R"(Operating system: .+ .+ \(.+\))")))
      << lines[1];
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex(stamp + R"(\[Warning\])" + thread + R"(Installing 42 into '/games'\.)")))
      << lines[3];
}

TEST_F(LoggerTest, OutsideProductionTheStartLineSaysDevelopment) {
  tavrel::test_support::writeTextFile(environmentFile(), R"({"environmentType": "development"})");
  start({});
  closeFiles();
  EXPECT_THAT(readAll(mainFile()),
              HasSubstr("]: Log started. Application version: 2.0.89.99 Development (2025-10-15 15:45).\n"));
}

TEST_F(LoggerTest, FormatBuildsPrefixAndExceptionText) {
  std::ostringstream threadId;
  threadId << std::this_thread::get_id();
  const std::string prefix = "[TID " + threadId.str() + "][Client]: ";
  EXPECT_EQ(Logger::formatMessagePrefix("Client"), prefix);
  EXPECT_EQ(Logger::Format("Client", "{} of {total}", 1, fmt::arg("total", 2)), prefix + "1 of 2");
  EXPECT_EQ(Logger::Format(Poco::Exception("m"), "Client", "failed"),
            prefix + "failed Exception: Exception (m), code=0");
  EXPECT_EQ(Logger::Format(Poco::FileNotFoundException("x", 7), "Client", "read {}", "a"),
            prefix + "read a Exception: File not found (x), code=7");
}

TEST_F(LoggerTest, MainLevelIsClampedAndFiltersMessages) {
  struct Case {
    unsigned level;
    std::vector<std::string> written;
    std::vector<std::string> dropped;
    bool debug;
    bool trace;
  };
  const std::vector<Case> cases = {
      {0, {"fatal"}, {"critical"}, false, false},
      {6, {"fatal", "info"}, {"debug"}, false, false},
      {7, {"debug"}, {"trace"}, true, false},
      {9, {"fatal", "debug", "trace"}, {}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    LogSetup setup;
    setup.level = c.level;
    start(setup);
    EXPECT_EQ(Logger::IsDebugEnabled(), c.debug);
    EXPECT_EQ(Logger::IsTraceEnabled(), c.trace);
    Logger::Fatal("fatal");
    Logger::Critical("critical");
    Logger::Info("info");
    Logger::Debug("debug");
    Logger::Trace("trace");
    closeFiles();
    const std::string contents = readAll(mainFile());
    for (const auto& text : c.written) EXPECT_THAT(contents, HasSubstr("]: " + text + "\n"));
    for (const auto& text : c.dropped) EXPECT_THAT(contents, Not(HasSubstr("]: " + text + "\n")));
    fs::remove(mainFile());
  }
}

TEST_F(LoggerTest, ChannelsWithoutSplitFilesWriteToTheMainFileAtTheirOwnLevel) {
  LogSetup setup;
  setup.level = 6;
  setup.channels = {{"FileSystem", 7}, {"Quiet", 0}};
  start(setup);
  EXPECT_TRUE(Logger::IsChannelEnabled("FileSystem"));
  EXPECT_TRUE(Logger::IsChannelEnabled(std::string("Quiet")));
  EXPECT_FALSE(Logger::IsChannelEnabled("filesystem"));
  Logger::LoggerContext context;
  ASSERT_TRUE(Logger::GetContext("FileSystem", context));
  EXPECT_EQ(context.level, 7u);
  EXPECT_TRUE(context.enabled);
  EXPECT_FALSE(Logger::GetContext("Timer", context));

  Logger::ChannelDebug("FileSystem", "moving {}", "a");
  Logger::ChannelTrace("FileSystem", "too detailed");
  Logger::ChannelError("Quiet", "never written");
  Logger::ChannelError("Unlisted", "not configured");
  const std::string recent = Logger::GetRecentLogs();
  closeFiles();

  const std::string contents = readAll(mainFile());
  EXPECT_THAT(contents, HasSubstr("[Debug]"));
  EXPECT_THAT(contents, HasSubstr("][FileSystem]: moving a\n"));
  for (const auto& text : {"too detailed", "never written", "not configured"}) {
    EXPECT_THAT(contents, Not(HasSubstr(text)));
    EXPECT_THAT(recent, Not(HasSubstr(text)));
  }
  EXPECT_FALSE(fs::exists(mainFile().parent_path() / "Client-FileSystem.log"));
}

TEST_F(LoggerTest, SplitChannelFilesGetTheirOwnLinesAndStartLines) {
  LogSetup setup;
  setup.channels = {{"Timer", 6}, {"FileSystem", 6}};
  setup.split = true;
  start(setup);
  Logger::ChannelInfo("Timer", "Loading took {} milliseconds.", 12);
  Logger::Info("main only");
  EXPECT_THAT(Logger::GetRecentLogs(), HasSubstr("][Timer]: Loading took 12 milliseconds.\n"));
  closeFiles();

  const auto timerFile = mainFile().parent_path() / "Client-Timer.log";
  const auto timerLines = readLines(timerFile);
  ASSERT_GE(timerLines.size(), 4u);
  EXPECT_THAT(timerLines[0], HasSubstr("][Timer]: Log started. Application version: 2.0.89.99 (2025-10-15 15:45)."));
  EXPECT_THAT(timerLines[1], HasSubstr("][Timer]: Operating system: "));
  EXPECT_THAT(timerLines[3], HasSubstr("][Timer]: Loading took 12 milliseconds."));
  EXPECT_THAT(readAll(timerFile), Not(HasSubstr("main only")));

  const std::string mainContents = readAll(mainFile());
  EXPECT_THAT(mainContents, HasSubstr("main only"));
  EXPECT_THAT(mainContents, Not(HasSubstr("Loading took")));
  EXPECT_TRUE(fs::exists(mainFile().parent_path() / "Client-FileSystem.log"));
}

TEST_F(LoggerTest, ConsoleStreamsRepeatMainAndChannelLines) {
  // The standard log stream and the standard error stream both end on descriptor 2 here.
  for (const auto console :
       {ConsoleChannelStream::StandardError, ConsoleChannelStream::StandardLog, static_cast<ConsoleChannelStream>(7)}) {
    SCOPED_TRACE(static_cast<int>(console));
    testing::internal::CaptureStderr();
    Logger::ChangeLogFile("Client", mainFile().string(), "2.0.89.99", "2025-10-15 15:45", {{"Timer", 6}}, 6, 5, 5,
                          console, true);
    Logger::Info("to the console");
    Logger::ChannelInfo("Timer", "timer to the console");
    closeFiles();
    const std::string consoleOutput = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_search(
        consoleOutput,
        std::regex(R"(\d\d:\d\d:\d\d\.\d{3} \[Information\]\[[^\]]*\] \[TID \d+\]\[Client\]: to the console\n)")))
        << consoleOutput;
    EXPECT_THAT(consoleOutput, HasSubstr("][Timer]: timer to the console\n"));
    EXPECT_THAT(readAll(mainFile()), HasSubstr("to the console"));
  }

  testing::internal::CaptureStderr();
  start({});
  Logger::Info("file only");
  closeFiles();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), Not(HasSubstr("file only")));
}

TEST_F(LoggerTest, RecentLinesKeepTheLast49Lines) {
  start({});
  for (int i = 1; i <= 60; ++i) {
    Logger::Info("line {}", i);
  }
  std::vector<std::string> lines;
  std::istringstream stream(Logger::GetRecentLogs());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 49u);
  EXPECT_THAT(lines.front(), testing::EndsWith("][Client]: line 12"));
  EXPECT_THAT(lines.back(), testing::EndsWith("][Client]: line 60"));
  EXPECT_TRUE(std::regex_search(lines.front(), std::regex(R"(^\d{4}-\d\d-\d\d \d\d:)"))) << lines.front();
}

TEST_F(LoggerTest, FilesRotateBySizeAndKeepTheConfiguredNumber) {
  const mode_t previousMask = ::umask(0);  // files must not depend on a careful umask
  LogSetup setup;
  setup.maxFiles = 2;
  setup.maxFileSizeMb = 1;
  start(setup);
  const std::string filler(1000, 'x');
  for (int i = 0; i < 4500; ++i) {
    Logger::Info("{} {}", i, filler);
  }
  closeFiles();
  ::umask(previousMask);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(mainFile().parent_path())) {
    names.push_back(entry.path().filename().string());
    const auto permissions = entry.status().permissions();
    EXPECT_EQ(permissions & (fs::perms::group_write | fs::perms::others_write | fs::perms::owner_exec |
                             fs::perms::group_exec | fs::perms::others_exec),
              fs::perms::none)
        << entry.path();
  }
  // Which two archives survive depends on their modification times, equal within one run.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_THAT(names, testing::Contains("Client.log"));
  EXPECT_THAT(names, testing::Each(testing::StartsWith("Client.log")));
  EXPECT_LE(fs::file_size(mainFile()), 1024u * 1024u + 2000u);
}

TEST_F(LoggerTest, ExistingLogFileLosesWritePermissionForOthers) {
  tavrel::test_support::writeTextFile(mainFile(), "older line\n");
  fs::permissions(mainFile(), fs::perms::all);
  start({});
  EXPECT_EQ(fs::status(mainFile()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  closeFiles();
  EXPECT_THAT(readAll(mainFile()), testing::StartsWith("older line\n"));
}

TEST_F(LoggerTest, FolderOccupiedByAFileIsReplacedByAFolder) {
  tavrel::test_support::writeTextFile(mainFile().parent_path(), "in the way");
  start({});
  Logger::Info("after replacing");
  closeFiles();
  EXPECT_THAT(readAll(mainFile()), HasSubstr("after replacing"));
}

// Runs `scenario` in a fresh process, where the logger has never been started. The scenario
// returns what went wrong (nothing when all is well); the process removes its own temporary root.
void expectInFreshProcess(const std::function<std::string()>& scenario) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string failures = scenario();
        std::error_code ignored;
        fs::remove_all(tavrel::test_support::temporaryRoot(), ignored);
        std::cerr << failures;
        std::exit(failures.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(LoggerTest, AFailedStartIsReportedOnceAndALaterStartOpensTheFile) {
  struct Case {
    std::string what;
    fs::path file;
    unsigned maxFiles;
    unsigned maxFileSizeMb;
    std::string error;
  };
  const auto blocked = logs_.path() / "blocker" / "Logs" / "Client.log";
  const std::vector<Case> cases = {
      {"no file kept", mainFile(), 0, 5, "Could not open the log file at " + mainFile().string() + ". "},
      {"no file size", mainFile(), 5, 0, "Could not open the log file at " + mainFile().string() + ". "},
      {"no folder", blocked, 5, 5, "Could not create directory for log at " + blocked.string() + ". "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectInFreshProcess([&] {
      std::string failures;
      const auto expect = [&failures](bool holds, const std::string& what) {
        if (!holds) failures += what + "\n";
      };
      tavrel::test_support::writeTextFile(logs_.path() / "blocker", "a file, not a folder");

      testing::internal::CaptureStderr();
      Logger::Start("Client", c.file.string(), "2.0.89.99", "2025-10-15 15:45", {{"Timer", 6}}, 6, c.maxFiles,
                    c.maxFileSizeMb, ConsoleChannelStream::StandardError, true);
      Logger::Info("on the console {}", 1);
      Logger::ChannelInfo("Timer", "on the console {}", 2);
      const std::string errors = testing::internal::GetCapturedStderr();
      expect(occurrences(errors, c.error) == 1, "the failure is reported once: " + errors);
      expect(errors.find("Logger Exception") == std::string::npos, "no failure per line: " + errors);
      expect(errors.find("][Client]: Log started.") != std::string::npos, "start line on the console: " + errors);
      expect(errors.find("][Client]: on the console 1\n") != std::string::npos, "main line on the console: " + errors);
      expect(errors.find("][Timer]: on the console 2\n") != std::string::npos, "channel on the console: " + errors);
      expect(Logger::GetRecentLogs().find("on the console 1") != std::string::npos, "recent lines are kept");

      const auto goodFile = parking_.path() / "Good" / "Client.log";
      Logger::Start("Client", goodFile.string(), "2.0.89.99", "2025-10-15 15:45", {}, 6, 5, 5,
                    ConsoleChannelStream::NoConsole, false);
      Logger::Info("in the file");
      closeFiles();
      const std::string contents = readAll(goodFile);
      expect(contents.find("][Client]: Log started.") != std::string::npos, "the later start opens the file");
      expect(contents.find("][Client]: in the file\n") != std::string::npos, "lines reach the file: " + contents);
      return failures;
    });
  }
}

TEST_F(LoggerTest, ABareFileNameIsAFileInTheWorkingFolder) {
  const auto previous = fs::current_path();
  fs::current_path(logs_.path());
  LogSetup setup;
  setup.filePath = "Client.log";
  testing::internal::CaptureStderr();
  switchTo(setup);
  Logger::Info("in the working folder");
  closeFiles();
  const std::string errors = testing::internal::GetCapturedStderr();
  fs::current_path(previous);
  EXPECT_EQ(errors, "");
  EXPECT_THAT(readAll(logs_.path() / "Client.log"), HasSubstr("][Client]: in the working folder\n"));
}

TEST_F(LoggerTest, FormattingErrorIsReportedNotThrown) {
  start({});
  testing::internal::CaptureStderr();
  Logger::Info(fmt::runtime("{:d}"), "not a number");
  Logger::ChannelInfo("Unlisted", fmt::runtime("{:d}"), "never formatted");
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(errors, std::regex("Logger Exception: [^\n]+\n"))) << errors;
}

TEST_F(LoggerTest, SecondStartChangesNothing) {
  start({});
  const auto otherFile = logs_.path() / "Other" / "Other.log";
  Logger::Start("Other", otherFile.string(), "9", "x", {{"Timer", 8}}, 8, 1, 1, ConsoleChannelStream::NoConsole, true);
  EXPECT_FALSE(Logger::IsDebugEnabled());
  EXPECT_FALSE(Logger::IsChannelEnabled("Timer"));
  Logger::Info("still here");
  closeFiles();
  EXPECT_FALSE(fs::exists(otherFile));
  const std::string contents = readAll(mainFile());
  EXPECT_THAT(contents, HasSubstr("][Client]: still here"));
  EXPECT_EQ(contents.find("Log started"), contents.rfind("Log started"));
}

TEST_F(LoggerTest, ChangeLogFileAnnouncesTheSwitchInBothFiles) {
  start({});
  const auto newFile = logs_.path() / "Renderer" / "ClientHelper.log";
  LogSetup setup;
  setup.name = "ClientHelper";
  setup.filePath = newFile.string();
  switchTo(setup);
  Logger::Info("in the new file");
  closeFiles();
  EXPECT_THAT(readAll(mainFile()), HasSubstr("][Client]: Switching logger from '" + mainFile().string() +
                                             "' to log to '" + newFile.string() + "'.\n"));
  const std::string newContents = readAll(newFile);
  EXPECT_THAT(newContents, HasSubstr("][ClientHelper]: Log started."));
  EXPECT_THAT(newContents, HasSubstr("][ClientHelper]: Continuing logging after switching log files from '" +
                                     mainFile().string() + "' to log to '" + newFile.string() + "'.\n"));
  EXPECT_THAT(newContents, HasSubstr("in the new file"));
}

TEST_F(LoggerTest, LoggingGoesOnWhileTheFileChanges) {
  LogSetup setup;
  setup.channels = {{"Timer", 6}};
  setup.split = true;
  start(setup);
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&stop, &logged, t] {
      for (int i = 0; !stop; ++i) {
        Logger::Info("thread {} line {}", t, i);
        Logger::ChannelInfo("Timer", "thread {} timer {}", t, i);
        ++logged;
      }
    });
  }
  for (int round = 0; round < 10; ++round) {
    setup.filePath = (logs_.path() / fmt::format("Round{}", round) / "Client.log").string();
    setup.split = round % 2 == 0;
    switchTo(setup);
  }
  const int loggedBeforeLastFile = logged;
  while (logged < loggedBeforeLastFile + 100) {
    std::this_thread::yield();
  }
  stop = true;
  for (auto& thread : threads) thread.join();
  closeFiles();
  EXPECT_THAT(readAll(setup.filePath), HasSubstr("thread "));
}

// One configuration of the switching test, and what its files may hold.
struct SwitchRound {
  std::string name;
  unsigned level;
  Logger::ChannelLevels channels;
  bool split;
};

int priorityOf(const std::string& word) {
  static const std::map<std::string, int> priorities = {{"Fatal", 1},  {"Critical", 2},    {"Error", 3}, {"Warning", 4},
                                                        {"Notice", 5}, {"Information", 6}, {"Debug", 7}, {"Trace", 8}};
  const auto found = priorities.find(word);
  return found == priorities.end() ? 0 : found->second;
}

// The problems of one file: it must begin with the two start lines of `owner`, and every other
// line must come from one of `allowed` (logger name -> level) at a priority the level allows.
std::string checkSwitchedFile(const fs::path& file, const std::string& owner,
                              const std::map<std::string, int>& allowed) {
  const std::regex line(R"(^[^\[]*\[(\w+)\]\[[^\]]*\] \[TID \d+\]\[([^\]]+)\]: (.*)$)");
  const auto lines = readLines(file);
  if (lines.size() < 2 || lines[0].find("][" + owner + "]: Log started.") == std::string::npos ||
      lines[1].find("][" + owner + "]: Operating system: ") == std::string::npos) {
    return file.string() + " does not begin with the start lines of " + owner + "\n";
  }
  std::string problems;
  for (std::size_t index = 2; index < lines.size(); ++index) {
    std::smatch parts;
    if (!std::regex_match(lines[index], parts, line)) {
      problems += file.string() + ": unreadable line " + lines[index] + "\n";
      continue;
    }
    const auto logger = allowed.find(parts[2].str());
    if (logger == allowed.end() || priorityOf(parts[1].str()) > logger->second) {
      problems += file.string() + ": " + lines[index] + "\n";
    }
  }
  return problems;
}

TEST_F(LoggerTest, AfterASwitchEachFileHoldsOnlyWhatItsConfigurationAllows) {
  const std::vector<SwitchRound> rounds = {
      {"Client", 8, {{"Timer", 8}, {"Database", 8}}, false},
      {"ClientHelper", 3, {{"Timer", 4}}, true},
      {"Client", 6, {}, false},
      {"ClientHelper", 8, {{"Database", 2}, {"Timer", 7}}, true},
  };
  std::atomic<bool> stop{false};
  std::atomic<int> logged{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&stop, &logged] {
      while (!stop) {
        Logger::Trace("trace");
        Logger::Debug("debug");
        Logger::Info("info");
        Logger::Error("error");
        for (const auto* channel : {"Timer", "Database"}) {
          Logger::ChannelTrace(channel, "trace");
          Logger::ChannelInfo(channel, "info");
          Logger::ChannelWarning(channel, "warning");
          Logger::ChannelError(channel, "error");
        }
        ++logged;
      }
    });
  }
  const auto fileOf = [this](std::size_t round) { return logs_.path() / fmt::format("Round{}", round) / "Client.log"; };
  for (std::size_t round = 0; round < 20; ++round) {
    const auto& config = rounds[round % rounds.size()];
    LogSetup setup;
    setup.name = config.name;
    setup.filePath = fileOf(round).string();
    setup.level = config.level;
    setup.channels = config.channels;
    setup.split = config.split;
    switchTo(setup);
    for (const int before = logged; logged < before + 20;) std::this_thread::yield();
  }
  stop = true;
  for (auto& thread : threads) thread.join();
  closeFiles();

  for (std::size_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const auto& config = rounds[round % rounds.size()];
    std::map<std::string, int> mainFileLoggers = {{config.name, static_cast<int>(config.level)}};
    for (const auto& [channel, level] : config.channels) {
      if (config.split) {
        EXPECT_EQ(checkSwitchedFile(insertedChannelFile(fileOf(round), channel), channel,
                                    {{channel, static_cast<int>(level)}}),
                  "");
      } else {
        mainFileLoggers[channel] = static_cast<int>(level);
      }
    }
    EXPECT_EQ(checkSwitchedFile(fileOf(round), config.name, mainFileLoggers), "");
  }
}

TEST(LoggerBeforeStartTest, MessagesBeforeStartAreWrittenNowhere) {
  expectInFreshProcess([] {
    Logger::Info("too early");
    Logger::ChannelInfo("Timer", "too early");
    const bool quiet = Logger::GetRecentLogs().empty() && !Logger::IsDebugEnabled() && !Logger::IsTraceEnabled() &&
                       !Logger::IsChannelEnabled("Timer");
    return quiet ? std::string() : std::string("something was logged before the start");
  });
}

TEST(LoggerContextTest, ComparesItsNameWithAnyText) {
  const Logger::LoggerContext timer{"Timer", 6, true};
  EXPECT_TRUE(timer == "Timer");
  EXPECT_TRUE("Timer" == timer);
  EXPECT_FALSE(timer == "Time");
  EXPECT_FALSE(timer == "Timers");
  EXPECT_TRUE(timer != "timer");
  EXPECT_TRUE(timer == std::string("Timer"));
  EXPECT_TRUE(timer == std::string_view("Timer"));
}

}  // namespace
