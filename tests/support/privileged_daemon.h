#pragma once
// A privileged daemon for tests: a child process that serves the privileged service's requests
// on the XPC stand-in (platform/xpc) under the system folder that $TAVREL_SYSTEM_DIR names. It
// checks each request's authorization against the rights table, as the real daemon does, and
// can be slowed down to test time-outs.
//
//   test_support::TestPrivilegedDaemon daemon({.version = "2.0"});
//   EXPECT_TRUE(manager.createAFolderAtPath(folder));

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavrel::test_support {

class TestPrivilegedDaemon {
public:
  struct Options {
    std::string version = "1.0";
    // Executables admitted; empty: the test program itself.
    std::vector<std::string> requirement;
    std::chrono::milliseconds replyDelay{0};
  };

  explicit TestPrivilegedDaemon(Options options);
  ~TestPrivilegedDaemon();
  TestPrivilegedDaemon(const TestPrivilegedDaemon&) = delete;
  TestPrivilegedDaemon& operator=(const TestPrivilegedDaemon&) = delete;

  pid_t pid() const { return pid_; }
  // False once the daemon has ended (after a shutdown request, for example); reaps it.
  bool running();

private:
  pid_t pid_ = -1;
};

}  // namespace tavrel::test_support
