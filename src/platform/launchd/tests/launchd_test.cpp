#include "platform/launchd/launchd.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process_info/process_info.h"
#include "tests/support/temporary_root.h"

namespace tavrel::platform::launchd {
namespace {

using test_support::TemporaryFolder;
using test_support::writeTextFile;

// A copy of sleep under a name of this test process, so no other process counts as the job.
class LaunchdTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = folder_.path() / ("tavrel-agent-" + std::to_string(::getpid()));
    std::filesystem::copy_file("/bin/sleep", program_);
    propertyList_ = (folder_.path() / "agent.plist").string();
    writeTextFile(propertyList_,
                  "Label = com.zarn.tavrel.test\nProgram = " + program_.string() + "\nProgramArguments = 30\n");
  }
  void TearDown() override {
    for (const pid_t pid : Running()) ::kill(pid, SIGKILL);
  }

  std::vector<pid_t> Running() const { return process_info::processesRunningExecutable(program_.filename().string()); }
  // Waits up to five seconds for the job to have `count` processes.
  bool WaitForCount(std::size_t count) const {
    for (int round = 0; round < 500; ++round) {
      if (Running().size() == count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  TemporaryFolder folder_;
  std::filesystem::path program_;
  std::string propertyList_;
};

TEST_F(LaunchdTest, ReadsTheJobOfAPropertyList) {
  std::error_code error;
  const auto job = readJob(propertyList_, error);
  ASSERT_TRUE(job) << error.message();
  EXPECT_EQ(job->label, "com.zarn.tavrel.test");
  EXPECT_EQ(job->program, program_.string());
  EXPECT_EQ(job->arguments, std::vector<std::string>{"30"});
  EXPECT_FALSE(readJob((folder_.path() / "missing.plist").string(), error));
  EXPECT_TRUE(error);
  writeTextFile(folder_.path() / "empty.plist", "Label=x\n");
  EXPECT_FALSE(readJob((folder_.path() / "empty.plist").string(), error));
}

TEST_F(LaunchdTest, StartsTheProgramOnceAndEndsItWithSigterm) {
  std::error_code error;
  ASSERT_TRUE(controlFileCreated(propertyList_, error)) << error.message();
  ASSERT_TRUE(WaitForCount(1));
  ASSERT_TRUE(controlFileCreated(propertyList_, error));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Running().size(), 1u) << "a running job is not started twice";
  ASSERT_TRUE(controlFileRemoved(propertyList_, error)) << error.message();
  EXPECT_TRUE(WaitForCount(0));
  EXPECT_TRUE(controlFileRemoved(propertyList_, error)) << "nothing left to stop";
}

}  // namespace
}  // namespace tavrel::platform::launchd
