#include "platform/process_info/process_details.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::process_details {
namespace {

// A child running `sleep` from a copy whose name holds blanks and parentheses.
class SleepingChild : public ::testing::Test {
protected:
  void SetUp() override {
    executable_ = folder_.path() / "odd (name) x";
    std::filesystem::copy_file("/bin/sleep", executable_);
    const std::string path = executable_.string();
    char* const arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(posix_spawn(&child_, path.c_str(), nullptr, nullptr, arguments, environ), 0);
    // posix_spawn can return before the child has replaced its image; wait for the exec.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((executablePath(child_) != executable_.string() || commandLine(child_).empty()) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  test_support::TemporaryFolder folder_;
  std::filesystem::path executable_;
  pid_t child_ = 0;
};

TEST_F(SleepingChild, DescribesTheProcess) {
  EXPECT_EQ(executablePath(child_), executable_.string());
  EXPECT_EQ(effectiveUserId(child_), geteuid());
  EXPECT_EQ(commandLine(child_), (std::vector<std::string>{executable_.string(), "30"}));
  EXPECT_GT(startTime(child_), 0u);
  EXPECT_EQ(startTime(child_), startTime(child_));
  EXPECT_TRUE(isAlive(child_));
  const auto ids = processIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), child_), ids.end());
}

TEST_F(SleepingChild, AnEndedChildIsNotAliveAndAReapedOneHasGone) {
  kill(child_, SIGKILL);
  for (int attempt = 0; attempt < 500 && isAlive(child_); ++attempt) usleep(2000);
  EXPECT_FALSE(isAlive(child_));

  waitpid(child_, nullptr, 0);
  const pid_t gone = child_;
  child_ = 0;
  try {
    executablePath(gone);
    FAIL() << "no error for a process that has gone";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ESRCH);
  }
  EXPECT_THROW(startTime(gone), std::system_error);
  EXPECT_THROW(commandLine(gone), std::system_error);
}

TEST(ProcessDetails, ProcessIdZeroHasNoDetails) {
  EXPECT_FALSE(isAlive(0));
  EXPECT_THROW(executablePath(0), std::system_error);
  EXPECT_THROW(effectiveUserId(-1), std::system_error);
}

}  // namespace
}  // namespace tavrel::platform::process_details
