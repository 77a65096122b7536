#include "platform/login_items/login_items.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace tavrel::platform::login_items;

namespace {

const std::string identifier = "com.zarn.tavrel.autoLauncher";

class LoginItemsTest : public testing::Test {
protected:
  void TearDown() override { fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart"); }
};

TEST_F(LoginItemsTest, EnablingWritesAnAutostartEntryAndDisablingRemovesIt) {
  EXPECT_FALSE(isLoginItemEnabled(identifier));
  ASSERT_TRUE(setLoginItemEnabled(identifier, true));
  const fs::path entry = loginItemPath(identifier);
  EXPECT_EQ(entry, fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart" / (identifier + ".desktop"));
  const auto text = tavrel::test_support::readTextFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("/autoLauncher\"\n"), std::string::npos);
  EXPECT_TRUE(isLoginItemEnabled(identifier));

  ASSERT_TRUE(setLoginItemEnabled(identifier, false));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(isLoginItemEnabled(identifier));
  EXPECT_TRUE(setLoginItemEnabled(identifier, false));
}

TEST_F(LoginItemsTest, AnEntrySwitchedOffByTheDesktopIsNotInForce) {
  tavrel::test_support::writeTextFile(loginItemPath(identifier), "[Desktop Entry]\nType=Application\nHidden=true\n");
  EXPECT_FALSE(isLoginItemEnabled(identifier));
}

TEST_F(LoginItemsTest, AFailedRequestReportsFailure) {
  // A file where the autostart folder should be keeps the entry from being written.
  tavrel::test_support::writeTextFile(fs::path(std::getenv("XDG_CONFIG_HOME")) / "autostart", "in the way");
  EXPECT_FALSE(setLoginItemEnabled(identifier, true));
  EXPECT_FALSE(isLoginItemEnabled(identifier));
}

TEST(LoginItemsQuoting, ReservedCharactersOfTheProgramPathAreEscapedForTheExecLine) {
  const struct {
    std::string path;
    std::string quoted;
  } cases[] = {
      {"/opt/tavrel/autoLauncher", R"("/opt/tavrel/autoLauncher")"},
      {"/opt/a b/autoLauncher", R"("/opt/a b/autoLauncher")"},
      {R"(/opt/"q"/x)", R"("/opt/\\"q\\"/x")"},
      {"/opt/$HOME/`x`", R"("/opt/\\$HOME/\\`x\\`")"},
      {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"},
  };
  for (const auto& entry : cases) EXPECT_EQ(internals::quotedExec(entry.path), entry.quoted) << entry.path;
}

}  // namespace
