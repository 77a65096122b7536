#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/process/service_manager.h"
#include "platform/process_info/process_info.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::TemporaryFolder;

class PeerServiceManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    program_ = folder_.path() / ("tavrel-svc-" + std::to_string(::getpid()));
    std::filesystem::copy_file("/bin/sleep", program_);
    propertyList_ = folder_.path() / "com.zarn.tavrel.commservice.plist";
    controlFile_ = folder_.path() / "TavrelCommunication.txt";
  }
  void TearDown() override {
    for (const pid_t pid : Running()) ::kill(pid, SIGKILL);
  }

  void Install() {
    tavrel::test_support::writeTextFile(propertyList_, "Program=" + program_.string() + "\nProgramArguments=30\n");
  }
  zarn_1_92_2::ServiceDescriptor Service() const {
    return {"TavrelCommunication", propertyList_.string(), controlFile_.string()};
  }
  std::vector<pid_t> Running() const {
    return tavrel::platform::process_info::processesRunningExecutable(program_.filename().string());
  }
  bool WaitForCount(std::size_t count) const {
    for (int round = 0; round < 500 && Running().size() != count; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Running().size() == count;
  }
  bool Logged(const std::string& message) const {
    for (const auto& line : root_->lines) {
      if (line.message == message) return true;
    }
    return false;
  }

  TemporaryFolder folder_;
  std::filesystem::path program_;
  std::filesystem::path propertyList_;
  std::filesystem::path controlFile_;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root_ = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn_1_92_2::ServiceManager manager_{root_};
};

TEST_F(PeerServiceManagerTest, DoesNotStartAServiceThatIsNotInstalled) {
  EXPECT_FALSE(manager_.IsServiceInstalled(Service()));
  EXPECT_FALSE(manager_.Start(Service()));
  EXPECT_TRUE(Logged("Failed to start service: service not detected; serviceName=TavrelCommunication"));
  EXPECT_FALSE(std::filesystem::exists(controlFile_));
  EXPECT_FALSE(manager_.Stop(Service()));
  EXPECT_TRUE(Logged("Failed to stop service: service not detected; serviceName=TavrelCommunication"));
}

TEST_F(PeerServiceManagerTest, ControlFileStartsAndStopsTheServiceAndOnlyItsOwnerMayWriteIt) {
  Install();
  const mode_t previousMask = ::umask(0);
  const bool started = manager_.Start(Service());
  ::umask(previousMask);
  ASSERT_TRUE(started);
  EXPECT_TRUE(Logged("Successfully started service TavrelCommunication"));
  struct stat status {};
  ASSERT_EQ(::stat(controlFile_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(status.st_size, 0);
  ASSERT_TRUE(WaitForCount(1));

  const auto old = std::filesystem::last_write_time(controlFile_) - std::chrono::hours(1);
  std::filesystem::last_write_time(controlFile_, old);
  ASSERT_TRUE(manager_.Start(Service()));
  EXPECT_GT(std::filesystem::last_write_time(controlFile_), old);
  EXPECT_EQ(Running().size(), 1u);

  ASSERT_TRUE(manager_.Stop(Service()));
  EXPECT_FALSE(std::filesystem::exists(controlFile_));
  EXPECT_TRUE(WaitForCount(0));
  root_->lines.clear();
  EXPECT_TRUE(manager_.Stop(Service()));
  EXPECT_TRUE(Logged("Successfully stopped service TavrelCommunication"));
}

TEST_F(PeerServiceManagerTest, ReportsAControlFileThatCannotBeCreated) {
  Install();
  const zarn_1_92_2::ServiceDescriptor service("S", propertyList_.string(),
                                               (folder_.path() / "missing" / "control.txt").string());
  EXPECT_FALSE(manager_.Start(service));
  EXPECT_TRUE(Logged("Failed to start service S: could not create control file; result=2"));
  EXPECT_EQ(service.ToString(),
            "S:" + propertyList_.string() + ":" + (folder_.path() / "missing/control.txt").string());
  EXPECT_EQ(zarn_1_92_2::ServiceDescriptor("S", "P", "C").ToString(), "S:P:C");
  EXPECT_EQ(zarn_1_92_2::Process::GetCurrentPid(), static_cast<std::uint32_t>(::getpid()));
}

}  // namespace
