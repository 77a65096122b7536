#pragma once
// Runs one piece of work in several child processes at once, for tests of the files that
// several programs of the system change side by side.
//
//   runInChildProcesses(4, [](int index) { storage.write("p" + std::to_string(index), index); });

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace tavrel::preferences::test_helpers {

// Calls `work` with 0 to count - 1, each in a child process of its own, waits for all of them
// and expects each to have ended normally (an exception out of `work` fails it).
inline void runInChildProcesses(int count, const std::function<void(int)>& work) {
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        work(index);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << child;
  }
}

}  // namespace tavrel::preferences::test_helpers
