#include "platform/running_application/running_application.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_info/process_details.h"

namespace tavrel::platform::running_application {
namespace {

pid_t startSleep(std::vector<std::string> environment) {
  std::vector<char*> variables;
  for (auto& entry : environment) variables.push_back(entry.data());
  variables.push_back(nullptr);
  char* const arguments[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, "/bin/sleep", nullptr, nullptr, arguments, variables.data()), 0);
  // The spawn returns once the new program replaced the old one, but its environment is
  // readable only when the kernel has finished setting it up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (process_details::environment(child).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return child;
}

void stop(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(RunningApplication, OnlyProcessesOfTheDisplaySessionAreApplications) {
  const pid_t desktop = startSleep({"DISPLAY=:5"});
  const pid_t wayland = startSleep({"WAYLAND_DISPLAY=wayland-0"});
  const pid_t service = startSleep({"PATH=/bin", "DISPLAY="});

  EXPECT_TRUE(isRunningApplication(desktop));
  EXPECT_TRUE(activate(wayland));
  EXPECT_FALSE(isRunningApplication(service));
  EXPECT_FALSE(activate(service));

  stop(desktop);
  EXPECT_FALSE(isRunningApplication(desktop));
  stop(wayland);
  stop(service);
  EXPECT_FALSE(isRunningApplication(0));
}

TEST(RunningApplication, TheOwnProcessFollowsItsCurrentEnvironment) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland != nullptr ? wayland : "";
  unsetenv("WAYLAND_DISPLAY");

  setenv("DISPLAY", ":7", 1);
  EXPECT_TRUE(isRunningApplication(getpid()));
  unsetenv("DISPLAY");
  EXPECT_FALSE(isRunningApplication(getpid()));

  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  if (wayland != nullptr) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
}

}  // namespace
}  // namespace tavrel::platform::running_application
