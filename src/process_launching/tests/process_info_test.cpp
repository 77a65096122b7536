#include "process_launching/process_info.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "process_launching/process_cache.h"
#include "process_launching/process_error.h"
#include "process_launching/tests/child.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::process_launching {
namespace {

[[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({});

using testing::spawnChild;
using testing::stopChild;

const ProcessInfo* find(const std::vector<ProcessInfo>& records, Pid pid) {
  const auto it = std::find_if(records.begin(), records.end(), [pid](const auto& info) { return info.pid() == pid; });
  return it == records.end() ? nullptr : &*it;
}

TEST(ProcessInfoRecord, TakesArgumentsFromTheCommandLine) {
  struct Case {
    const char* path;
    const char* commandLine;
    const char* command;
    const char* arguments;
  };
  const Case cases[] = {
      {"  /a b/run  ", "\"/a b/run\" --x=1", "/a b/run", "--x=1"},
      {"/a/run", "other --y ", "/a/run", "other --y"},
      {"", " --z", "", "--z"},
  };
  for (const auto& c : cases) {
    const ProcessInfo info(5, c.path, c.commandLine, true);
    EXPECT_EQ(info.command(), c.command);
    EXPECT_EQ(info.arguments(), c.arguments);
  }
  const ProcessInfo info(5, "/a", "/a --b", true);
  EXPECT_EQ(fmt::format("{}", info), "PID=5, command='/a', arguments='--b', elevated=true");
  EXPECT_EQ(info, ProcessInfo(5, "/other", "", false));
  EXPECT_LT(ProcessInfo(4, "", "", false), info);
}

class ListedChildren : public ::testing::Test {
protected:
  void SetUp() override {
    inside_ = start(folder_.path() / "Game" / "bin" / "game");
    sibling_ = start(folder_.path() / "Game2" / "game");
  }
  void TearDown() override {
    stopChild(inside_);
    stopChild(sibling_);
  }

  pid_t start(const std::filesystem::path& executable) {
    std::filesystem::create_directories(executable.parent_path());
    std::filesystem::copy_file("/bin/sleep", executable);
    return spawnChild({executable.string(), "30", "1"});
  }

  test_support::TemporaryFolder folder_;
  pid_t inside_ = 0;
  pid_t sibling_ = 0;
};

TEST_F(ListedChildren, ListsEveryProcessWithPathArgumentsAndElevation) {
  const auto records = processListings();
  const auto* child = find(records, inside_);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->command(), (folder_.path() / "Game" / "bin" / "game").string());
  EXPECT_EQ(child->arguments(), "30 1");
  EXPECT_EQ(child->isElevated(), geteuid() == 0);
  EXPECT_NE(find(records, getpid()), nullptr);
}

TEST_F(ListedChildren, ListsOnlyProcessesInsideTheFolders) {
  const auto game = (folder_.path() / "Game").string();
  auto records = processListings(game);
  EXPECT_NE(find(records, inside_), nullptr);
  EXPECT_EQ(find(records, sibling_), nullptr);

  records = processListings(std::vector<std::string>{game + "/", (folder_.path() / "Game2").string()});
  EXPECT_NE(find(records, inside_), nullptr);
  EXPECT_NE(find(records, sibling_), nullptr);

  EXPECT_TRUE(processListings(std::vector<std::string>{}).empty());
}

TEST(ProcessQueries, AProcessThatHasGoneIsReportedAsSuch) {
  const pid_t child = spawnChild({"/bin/true"});
  waitpid(child, nullptr, 0);
  EXPECT_THROW(processPath(child), NonExistentProcessError);
  EXPECT_THROW(processArguments(child), NonExistentProcessError);
  EXPECT_THROW(determineElevation(child), NonExistentProcessError);
  EXPECT_EQ(find(internals::processInformation({child, getpid()}), child), nullptr);
}

TEST(ProcessCache, AnEntryServesOnlyTheProcessItWasReadFor) {
  internal::ProcessCache<std::string> cache;
  cache.insert(100, 7, "/first/process");
  EXPECT_EQ(cache.find(100, 7), "/first/process");
  EXPECT_FALSE(cache.find(100, 8).has_value());  // the id now names a later process
  EXPECT_FALSE(cache.find(100, 7).has_value());  // and the old entry is gone
  cache.insert(100, 8, "/second/process");
  cache.invalidate(100);
  EXPECT_FALSE(cache.find(100, 8).has_value());

  for (Pid pid = 1; pid <= 257; ++pid) cache.insert(pid, 1, std::to_string(pid));
  EXPECT_FALSE(cache.find(1, 1).has_value());  // the least recently used one made room
  EXPECT_EQ(cache.find(257, 1), "257");
}

TEST(OwnProcess, PathFolderAndId) {
  EXPECT_EQ(currentProcessId(), getpid());
  EXPECT_EQ(currentProcessPath(), std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(currentProcessDirectory(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/");
  EXPECT_EQ(isCurrentlyElevated(), geteuid() == 0);
}

TEST(WaitForProcessExit, ExitStatusSignalAndStrangers) {
  EXPECT_EQ(waitForProcessExit(spawnChild({"/bin/sh", "-c", "exit 3"})), 3);

  const pid_t sleeper = spawnChild({"/bin/sleep", "30"});
  kill(sleeper, SIGTERM);
  EXPECT_EQ(waitForProcessExit(sleeper), 2);
  EXPECT_NE(test_support::recentLogs().find("Process PID " + std::to_string(sleeper) + " terminated due to signal: 15"),
            std::string::npos);

  EXPECT_EQ(waitForProcessExit(1), -44);
  EXPECT_EQ(waitForProcessExit(0), -44);  // never any child at all
}

TEST(WaitForProcessExit, TakesOnlyTheNamedChild) {
  const pid_t other = spawnChild({"/bin/sh", "-c", "exit 6"});
  const pid_t named = spawnChild({"/bin/sh", "-c", "sleep 0.2; exit 4"});
  EXPECT_EQ(waitForProcessExit(named), 4);
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(WEXITSTATUS(status), 6);
}

TEST(ProcessQueries, UnavailableOperations) {
  EXPECT_THROW(isCurrentProcessRunAsLocalSystem(), std::logic_error);
  EXPECT_THROW(localConnectedTcpProcess("127.0.0.1", 80), std::logic_error);
  EXPECT_THROW(findProcessPid("x"), std::logic_error);
  EXPECT_THROW(killProcess(1), std::logic_error);
}

}  // namespace
}  // namespace tavrel::process_launching
