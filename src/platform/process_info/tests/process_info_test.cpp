#include "platform/process_info/process_info.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::process_info {
namespace {

bool contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(ProcessInfo, ListsThisProcessWithItsExecutable) {
  const auto processes = runningProcesses();
  const auto self =
      std::find_if(processes.begin(), processes.end(), [](const auto& process) { return process.pid == getpid(); });
  ASSERT_NE(self, processes.end());
  EXPECT_EQ(self->executablePath, std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(ProcessInfo, FindsAProcessByItsExecutableName) {
  test_support::TemporaryFolder folder;
  const auto executable = folder.path() / "Some App";
  std::filesystem::copy_file("/bin/sleep", executable);

  const std::string path = executable.string();
  char* const arguments[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ), 0);

  EXPECT_TRUE(contains(processesRunningExecutable("Some App"), child));
  EXPECT_FALSE(contains(processesRunningExecutable("Some"), child));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(contains(processesRunningExecutable("Some App"), child));
}

}  // namespace
}  // namespace tavrel::platform::process_info
