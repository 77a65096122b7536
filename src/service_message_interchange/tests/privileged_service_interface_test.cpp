#include "service_message_interchange/privileged_service_interface.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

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
  service_library::Logger::Start("ServiceLinks", (test_support::temporaryRoot() / "links.log").string(), "0", "0", {},
                                 8, 1, 1, service_library::ConsoleChannelStream::NoConsole, false);
  UnstartableService service;
  std::vector<process_launching::ProcessInfo> infos;
  EXPECT_FALSE(service.fillProcessesInformation({getpid()}, infos));
  EXPECT_TRUE(infos.empty());
  EXPECT_NE(service_library::Logger::GetRecentLogs().find(
                "Could not start 'com.zarn.tavrel.PrivilegedService' while requesting service to query process "
                "information"),
            std::string::npos);
}

}  // namespace
}  // namespace tavrel::service_message_interchange
