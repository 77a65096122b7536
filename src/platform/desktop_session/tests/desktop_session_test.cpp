#include "platform/desktop_session/desktop_session.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::desktop_session {
namespace {

class DesktopSessionTest : public ::testing::Test {
protected:
  void SetUp() override { ::setenv("TAVREL_LOGIND_SESSIONS_DIR", folder_.string().c_str(), 1); }
  void TearDown() override { ::unsetenv("TAVREL_LOGIND_SESSIONS_DIR"); }

  void writeSession(const std::string& id, const std::string& contents) {
    test_support::writeTextFile(folder_.path() / id, "# written by logind\n" + contents);
  }

  test_support::TemporaryFolder folder_;
};

std::string ownName() { return ::getpwuid(::geteuid())->pw_name; }

TEST_F(DesktopSessionTest, WithoutGraphicalSessionsTheOwnUserSitsAtTheConsole) {
  writeSession("3", "UID=0\nUSER=root\nACTIVE=1\nTYPE=tty\n");
  EXPECT_EQ(0, graphicalSessionCount());
  const auto user = consoleUser();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(::geteuid(), user->uid);
  EXPECT_EQ(ownName(), user->name);
}

TEST_F(DesktopSessionTest, CountsOpenGraphicalSessionsOnly) {
  writeSession("1", "UID=0\nTYPE=x11\nSTATE=online\n");
  writeSession("2", "UID=0\nTYPE=wayland\nSTATE=active\n");
  writeSession("3", "UID=0\nTYPE=x11\nSTATE=closing\n");
  writeSession("4", "UID=0\nTYPE=tty\n");
  writeSession("5", "UID=0\nTYPE=X11\n");
  EXPECT_EQ(2, graphicalSessionCount());
}

TEST_F(DesktopSessionTest, TheActiveGraphicalSessionNamesTheConsoleUser) {
  const std::string own = std::to_string(::geteuid());
  writeSession("1", "UID=0\nTYPE=x11\nACTIVE=0\n");
  writeSession("2", "UID=" + own + "\nTYPE=wayland\nACTIVE=1\n");
  const auto user = consoleUser();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(ownName(), user->name);
}

TEST_F(DesktopSessionTest, ASessionWithoutAUserGivesNoConsoleUser) {
  writeSession("1", "TYPE=x11\nACTIVE=1\n");
  EXPECT_FALSE(consoleUser().has_value());
}

}  // namespace
}  // namespace tavrel::platform::desktop_session
