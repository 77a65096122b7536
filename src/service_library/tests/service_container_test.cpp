#include "service_library/service_container.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "service_library/application_environment.h"
#include "service_library/system_processes.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_library {
namespace {

namespace fs = std::filesystem;

class LoopingService : public IServiceContainer::IService {
public:
  explicit LoopingService(std::function<void(int turn)> eachTurn, int* turns)
      : eachTurn_(std::move(eachTurn)), turns_(turns) {}
  void runInContainer(IServiceContainer& container) override {
    while (!container.isStopped() && *turns_ < 1000) eachTurn_((*turns_)++);
  }

private:
  std::function<void(int)> eachTurn_;
  int* turns_;
};

fs::path controlFile() { return fs::path(ApplicationEnvironment::GetApplicationSupportRootPath()) / "TestService.txt"; }

class ServiceContainerTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(controlFile().parent_path());
    test_support::writeTextFile(controlFile(), "");
  }
  void TearDown() override { fs::remove_all(controlFile()); }

  int runUntil(std::function<void(int)> eachTurn) {
    int turns = 0;
    ServiceContainerOSX container(std::make_unique<LoopingService>(std::move(eachTurn), &turns), "TestService");
    EXPECT_EQ(controlFile().string(), container.controlFilePath());
    EXPECT_EQ(0, container.run());
    return turns;
  }
};

TEST_F(ServiceContainerTest, RunsWhileTheControlFileExists) {
  const int turns = runUntil([](int turn) {
    if (turn == 3) fs::remove(controlFile());
  });
  EXPECT_EQ(4, turns);
}

TEST_F(ServiceContainerTest, AFolderAtTheControlPathCountsAsTheFile) {
  fs::remove(controlFile());
  fs::create_directory(controlFile());
  const int turns = runUntil([](int turn) {
    if (turn == 5) fs::remove_all(controlFile());
  });
  EXPECT_EQ(6, turns);
}

TEST_F(ServiceContainerTest, TerminationSignalRemovesTheControlFileAndEndsTheLoop) {
  const int turns = runUntil([](int turn) {
    if (turn == 2) ::raise(SIGTERM);
  });
  EXPECT_EQ(3, turns);
  EXPECT_FALSE(fs::exists(controlFile()));
}

TEST_F(ServiceContainerTest, StopRemovesTheFileAndTheSimpleContainerOnlyAFlag) {
  int turns = 0;
  ServiceContainerOSX container(std::make_unique<LoopingService>([](int) {}, &turns), "TestService");
  container.stop();
  EXPECT_TRUE(container.isStopped());
  EXPECT_FALSE(fs::exists(controlFile()));

  ServiceContainerSimple simple(std::make_unique<LoopingService>([](int) {}, &turns));
  EXPECT_FALSE(simple.isStopped());
  simple.stop();
  EXPECT_TRUE(simple.isStopped());
}

TEST(SystemProcessesTest, SplitsArgumentsFromTheEnvironment) {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  SystemProcesses::SplitArgumentArea({"/bin/tool", "tool", "--mode=fast", "x", "", "HOME=/Users/a", "y", "-k=v"},
                                     arguments, environment);
  EXPECT_EQ((std::vector<std::string>{"tool", "--mode=fast", "x", "-k=v"}), arguments);
  EXPECT_EQ((std::vector<std::string>{"HOME=/Users/a", "y"}), environment);
}

TEST(SystemProcessesTest, FindsItselfAndNotAMissingName) {
  std::string name;
  ASSERT_TRUE(SystemProcesses::NameForProcessWithPID(::getpid(), name));
  EXPECT_TRUE(SystemProcesses::IsProcessRunningByName(name));
  EXPECT_TRUE(SystemProcesses::IsProcessRunningByPID(::getpid()));
  EXPECT_FALSE(SystemProcesses::IsProcessRunningByName("no-such-process-name-here"));
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  ASSERT_TRUE(SystemProcesses::GetArgumentsForProcessWithPid(::getpid(), arguments, environment));
  EXPECT_FALSE(environment.empty());
}

TEST(SystemProcessesTest, MultipleGraphicalSessionsAreSeenFromTheSessionRecords) {
  test_support::TemporaryFolder sessions;
  ::setenv("TAVREL_LOGIND_SESSIONS_DIR", sessions.string().c_str(), 1);
  test_support::writeTextFile(sessions.path() / "1", "UID=0\nTYPE=x11\n");
  EXPECT_FALSE(SystemProcesses::CheckForMultipleGUISessions());
  test_support::writeTextFile(sessions.path() / "2", "UID=1\nTYPE=wayland\n");
  EXPECT_TRUE(SystemProcesses::CheckForMultipleGUISessions());
  ::unsetenv("TAVREL_LOGIND_SESSIONS_DIR");
}

}  // namespace
}  // namespace tavrel::service_library
