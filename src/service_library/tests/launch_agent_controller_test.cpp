#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "service_library/launch_agent_controller.h"
#include "tests/support/temporary_root.h"

namespace tavrel::service_library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventuallyRunning(LaunchAgentController& controller, bool running) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (controller.isRunning() == running) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(LaunchAgentController, ControlFileStartsAndStopsTheAgent) {
  test_support::TemporaryFolder folder;
  // A program name of its own, so that no other process counts as the agent.
  const auto program = folder.path() / "TavrelAgentUnderTest";
  fs::copy_file("/bin/sleep", program);
  const auto propertyList = folder.path() / "LaunchAgents" / "com.example.agent.plist";
  const auto controlFile = folder.path() / "Shared" / "TavrelAgentUnderTest.txt";
  LaunchAgentController controller(propertyList.string(), controlFile.string());
  EXPECT_FALSE(controller.isInstalled());
  EXPECT_EQ(controller.serviceName(), "com.example.agent");

  ASSERT_TRUE(controller.install(program.string()));
  EXPECT_TRUE(controller.isInstalled());
  test_support::writeTextFile(propertyList,
                              "Label=com.example.agent\nProgram=" + program.string() + "\nProgramArguments=30\n");
  EXPECT_FALSE(controller.isRunning());
  ASSERT_TRUE(controller.startAsync());
  EXPECT_TRUE(fs::exists(controlFile));
  EXPECT_TRUE(eventuallyRunning(controller, true));
  EXPECT_TRUE(synchroniseStop(controller, 10));
  EXPECT_FALSE(fs::exists(controlFile));
  EXPECT_TRUE(controller.deleteService());
  EXPECT_FALSE(controller.isInstalled());
}

}  // namespace
}  // namespace tavrel::service_library
