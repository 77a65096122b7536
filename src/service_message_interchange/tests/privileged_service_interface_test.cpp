#include "service_message_interchange/privileged_service_interface.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "file_system/path.h"
#include "platform/xpc/xpc.h"
#include "security/signature.h"
#include "service_macos/privileged_service_common.h"
#include "tests/support/log_capture.h"
#include "tests/support/privileged_daemon.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_message_interchange {
namespace {

namespace fs = std::filesystem;
using process_launching::ProcessInfo;

class PrivilegedService : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // One system folder for the process: the shared manager keeps its authorization.
    ::setenv("TAVREL_SYSTEM_DIR", (test_support::temporaryRoot() / "system").c_str(), 1);
    test_support::startTestLogger();
  }

  void TearDown() override { fs::remove_all(test_support::temporaryRoot() / "system" / "LaunchDaemons"); }

  // Installs a daemon descriptor whose program exists.
  void install() {
    const auto tool = scratch.path() / service_macos::privilegedServiceLabel;
    test_support::writeTextFile(tool, "tool");
    platform::xpc::Error error;
    ASSERT_TRUE(platform::xpc::blessService(service_macos::privilegedServiceLabel, tool.string(), error));
  }

  test_support::TemporaryFolder scratch;
};

TEST_F(PrivilegedService, WithoutTheDaemonEveryOperationGivesItsNeutralResult) {
  PrivilegedServiceInterface service;
  std::vector<ProcessInfo> infos;
  process_launching::Pid pid = 77;
  const std::string folder = (scratch.path() / "made").string();
  test_support::LogCapture log;
  EXPECT_FALSE(service.fillProcessesInformation({::getpid()}, infos));
  EXPECT_FALSE(service.runProcess("/bin/true", {}, "/", true, pid, true));
  EXPECT_EQ(pid, 77);
  EXPECT_FALSE(service.waitForExit(1));
  EXPECT_FALSE(service.killProcess(1));
  EXPECT_FALSE(service.fixPrivileges(folder));
  EXPECT_FALSE(service.createDirectory(folder));
  EXPECT_FALSE(service.deleteService("x"));
  EXPECT_EQ(service.moveAndVerifyGlobalDependency("dep", "", security::Signature(std::string("QQ=="))),
            MoveAndVerifyResult::NotInstalled);
  EXPECT_FALSE(service.writeVulkanRegistryKeys());
  EXPECT_FALSE(service.updateVersionInRegistry());
  EXPECT_TRUE(service.removeCompatibilityFlags().empty());
  EXPECT_TRUE(infos.empty());
  EXPECT_FALSE(fs::exists(folder));
  for (const char* line : {"Skipping querying process information, because Privileged Service is not installed.",
                           "Skipping running process, because Privileged Service is not installed.",
                           "Skipping creating directory, because Privileged Service is not installed."})
    EXPECT_NE(log.lines().find(line), std::string::npos) << line;
}

TEST_F(PrivilegedService, InstalledDaemonCreatesFoldersAndDescribesProcesses) {
  install();
  test_support::TestPrivilegedDaemon daemon({});
  PrivilegedServiceInterface service;
  const auto folder = scratch.path() / "protected" / "folder";
  EXPECT_TRUE(service.createDirectory(folder.string()));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(service.fixPrivileges(folder.string()));

  std::vector<ProcessInfo> infos{ProcessInfo(1, "kept", "kept", false)};
  ASSERT_TRUE(service.fillProcessesInformation({::getpid()}, infos));
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].command(), "kept");
  EXPECT_EQ(infos[1].pid(), ::getpid());
  EXPECT_EQ(infos[1].command(), fs::read_symlink("/proc/self/exe").string());
  EXPECT_TRUE(service.fillProcessesInformation({}, infos));
  EXPECT_EQ(infos.size(), 2u);

  process_launching::Pid pid = 5;
  EXPECT_FALSE(service.runProcess("/bin/true", {}, "/", true, pid, true));
  EXPECT_EQ(pid, 5);
  EXPECT_THROW(service.waitForExit(1), std::logic_error);
  EXPECT_THROW(service.removeCompatibilityFlags(), std::logic_error);
  EXPECT_THROW(service.moveAndVerifyGlobalDependency("dep", "", security::Signature(std::string("QQ=="))),
               error_handling::TracedError);
}

TEST_F(PrivilegedService, InstalledButSilentDaemonDescribesNothing) {
  install();
  PrivilegedServiceInterface service;
  std::vector<ProcessInfo> infos;
  EXPECT_FALSE(service.fillProcessesInformation({::getpid()}, infos));
  EXPECT_TRUE(infos.empty());
}

TEST_F(PrivilegedService, ControllerFindsTheDaemonByItsExecutableName) {
  PrivilegedServiceController controller("", "");
  EXPECT_EQ(controller.serviceName(), "com.zarn.tavrel.PrivilegedService");
  EXPECT_EQ(controller.description(), "ZARN Tavrel component for handling privileged tasks.");
  EXPECT_TRUE(controller.startAsync());
  EXPECT_FALSE(controller.isRunning());
  EXPECT_FALSE(controller.isInstalled());
  EXPECT_FALSE(controller.deleteService());

  const auto tool = scratch.path() / service_macos::privilegedServiceLabel;
  fs::copy_file("/bin/sleep", tool);
  char* const arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("30"), nullptr};
  pid_t running = 0;
  ASSERT_EQ(posix_spawn(&running, tool.c_str(), nullptr, nullptr, arguments, environ), 0);
  EXPECT_TRUE(controller.isRunning());
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  EXPECT_FALSE(controller.isRunning());

  install();
  EXPECT_TRUE(controller.isInstalled());
  fs::remove(platform::xpc::systemRoot() + "/PrivilegedHelperTools/" + service_macos::privilegedServiceLabel);
  EXPECT_FALSE(controller.isInstalled());

  internals::PrivilegedServiceControllerUserProcessImpl userProcess("name", "description");
  EXPECT_THROW(userProcess.startAsync(), std::logic_error);
  EXPECT_THROW(userProcess.isInstalled(), std::logic_error);
}

}  // namespace
}  // namespace tavrel::service_message_interchange
