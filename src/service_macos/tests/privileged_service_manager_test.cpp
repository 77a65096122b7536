#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/xpc/authorization.h"
#include "platform/xpc/xpc.h"
#include "service_macos/privileged_service_common.h"
#include "service_macos/privileged_service_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/privileged_daemon.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_macos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TestPrivilegedDaemon;

TestPrivilegedDaemon::Options daemonOptions(std::string version, std::vector<std::string> requirement = {},
                                            std::chrono::milliseconds delay = 0ms) {
  TestPrivilegedDaemon::Options options;
  options.version = std::move(version);
  options.requirement = std::move(requirement);
  options.replyDelay = delay;
  return options;
}

class PrivilegedLink : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    ::setenv("TAVREL_SYSTEM_DIR", (root.path() / "system").c_str(), 1);
    bundle = root.path() / "Tavrel.app";
    fs::create_directories(bundle / "Contents/Library/LaunchServices");
  }

  void bundleTool(const std::string& version) {
    const auto tool = bundle / "Contents/Library/LaunchServices" / privilegedServiceLabel;
    test_support::writeTextFile(tool, "tool");
    test_support::writeTextFile(tool.string() + ".version", version + "\n");
  }

  bool installed() const { return fs::exists(platform::xpc::launchDaemonDescriptorPath(privilegedServiceLabel)); }

  test_support::TemporaryFolder root;
  fs::path bundle;
};

TEST(PrivilegedVersions, ComparedNumericallyComponentByComponent) {
  struct Case {
    const char* incoming;
    const char* current;
    bool higher;
  };
  const Case cases[] = {{"2.1", "2.0.9", true},  {"10.0", "9.9", true}, {"1.2", "1.2", false}, {"1.2.0", "1.2", true},
                        {"1.2", "1.2.0", false}, {"1.x", "1.0", false}, {"", "1.0", false},    {"1.0", "", true}};
  for (const auto& [incoming, current, higher] : cases)
    EXPECT_EQ(PrivilegedServiceManager::isIncomingVersionHigher(incoming, current), higher)
        << incoming << " vs " << current;
}

TEST_F(PrivilegedLink, RightsAreRegisteredOnceAndKeepAnAdministratorsRule) {
  const auto admin = platform::xpc::authorization::create();
  ASSERT_TRUE(admin);
  ASSERT_EQ(platform::xpc::authorization::rightSet(*admin, "com.zarn.tavrel.PrivilegedService.createDir",
                                                   "authenticate-admin", "Asked by an administrator."),
            0);
  PrivilegedServiceManager manager(bundle.string());
  const std::string authorization(manager.authorization()->begin(), manager.authorization()->end());
  namespace authz = platform::xpc::authorization;
  EXPECT_EQ(authz::check(authorization, "com.zarn.tavrel.PrivilegedService.permissionsChange"), 0);
  EXPECT_EQ(authz::check(authorization, "com.zarn.tavrel.PrivilegedService.fillProcessInfo"), 0);
  EXPECT_EQ(authz::check(authorization, "com.zarn.tavrel.PrivilegedService.createDir"), authz::errAuthorizationDenied);
  EXPECT_EQ(PrivilegedServiceCommon::authorizationRightForCommand(commands::renameClientBundle), std::nullopt);
}

TEST_F(PrivilegedLink, InstallsOnlyWhenTheBundledVersionIsHigher) {
  bundleTool("1.5");
  PrivilegedServiceManager manager(bundle.string());
  {
    TestPrivilegedDaemon daemon(daemonOptions("1.5"));
    EXPECT_EQ(manager.getPrivilegedServiceVersion(), "1.5");
    EXPECT_TRUE(manager.installPrivilegedService());
    EXPECT_FALSE(installed());
  }
  {
    TestPrivilegedDaemon daemon(daemonOptions("1.4.9"));
    EXPECT_TRUE(manager.installPrivilegedService());
    EXPECT_TRUE(installed());
  }
}

TEST_F(PrivilegedLink, NoDaemonMeansInstallWithoutComparingAndRequestsFail) {
  bundleTool("1.0");
  PrivilegedServiceManager manager(bundle.string());
  EXPECT_EQ(manager.getPrivilegedServiceVersion(), std::nullopt);
  EXPECT_FALSE(manager.createAFolderAtPath((root.path() / "nowhere").string()));
  EXPECT_EQ(manager.fillProcessInformationForPids({::getpid()}), std::nullopt);
  EXPECT_TRUE(manager.installPrivilegedService());
  EXPECT_TRUE(installed());
}

TEST_F(PrivilegedLink, FolderAndProcessRequestsAreServed) {
  PrivilegedServiceManager manager(bundle.string());
  TestPrivilegedDaemon daemon(daemonOptions("1.0"));
  const auto folder = root.path() / "a" / "b";
  EXPECT_TRUE(manager.createAFolderAtPath(folder.string()));
  EXPECT_TRUE(fs::is_directory(folder));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(manager.changeFolderPermissionsAtPath((root.path() / "a").string()));
  EXPECT_NE(fs::status(folder).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(manager.changeFolderPermissionsAtPath((root.path() / "missing").string()));

  const auto records = manager.fillProcessInformationForPids({::getpid(), daemon.pid()});
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].pid, ::getpid());
  EXPECT_EQ((*records)[0].path, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ((*records)[0].elevated, ::geteuid() == 0);

  EXPECT_TRUE(manager.renameClientBundle());
  EXPECT_TRUE(fs::is_directory(root.path() / "ZARN Tavrel.app"));
}

TEST_F(PrivilegedLink, RefusedCallerSlowDaemonAndShutdown) {
  PrivilegedServiceManager manager(bundle.string());
  {
    TestPrivilegedDaemon daemon(daemonOptions("1.0", {"/usr/sbin/some-other-client"}));
    EXPECT_FALSE(manager.createAFolderAtPath((root.path() / "refused").string()));
    EXPECT_FALSE(fs::exists(root.path() / "refused"));
  }
  {
    TestPrivilegedDaemon daemon(daemonOptions("1.0", {}, 6s));
    const auto started = std::chrono::steady_clock::now();
    // No reply in time is a failure, not a success.
    EXPECT_FALSE(manager.createAFolderAtPath((root.path() / "slow").string()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5900ms);
  }
  TestPrivilegedDaemon daemon(daemonOptions("1.0"));
  EXPECT_TRUE(manager.getPrivilegedServiceVersion());
  manager.stopPrivilegedService();
  for (int attempt = 0; attempt < 500 && daemon.running(); ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(daemon.running());
}

}  // namespace
}  // namespace tavrel::service_macos
