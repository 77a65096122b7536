#include "service_message_interchange/privileged_service_interface.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange {
namespace {

class UnstartableService : public PrivilegedServiceInterface {
protected:
  bool startService() override { return false; }
};

TEST(PrivilegedServiceInterface, DescribesTheProcessesThatStillExist) {
  char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
  pid_t gone = 0;
  ASSERT_EQ(posix_spawn(&gone, "/bin/true", nullptr, nullptr, arguments, environ), 0);
  waitpid(gone, nullptr, 0);

  std::vector<process_launching::ProcessInfo> infos{process_launching::ProcessInfo(1, "kept", "", false)};
  PrivilegedServiceInterface service;
  EXPECT_TRUE(service.fillProcessesInformation({getpid(), gone}, infos));
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].command(), "kept");
  EXPECT_EQ(infos[1].pid(), getpid());
  EXPECT_FALSE(infos[1].command().empty());
}

TEST(PrivilegedServiceInterface, AServiceThatDoesNotStartDescribesNothing) {
  test_support::startTestLogger();
  UnstartableService service;
  std::vector<process_launching::ProcessInfo> infos;
  EXPECT_FALSE(service.fillProcessesInformation({getpid()}, infos));
  EXPECT_TRUE(infos.empty());
  EXPECT_NE(test_support::recentLogs().find(
                "Could not start 'com.zarn.tavrel.PrivilegedService' while requesting service to query process "
                "information"),
            std::string::npos);
}

}  // namespace
}  // namespace tavrel::service_message_interchange
