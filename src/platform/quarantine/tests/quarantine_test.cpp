#include "platform/quarantine/quarantine.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "tests/support/temporary_root.h"

namespace tavrel::platform::quarantine {
namespace {

namespace fs = std::filesystem;

const std::string attribute = "user.com.apple.quarantine";

void mark(const fs::path& path) {
  const std::string value = "0081;00000000;Browser;";
  ASSERT_EQ(::lsetxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0), 0) << path;
}

TEST(Quarantine, ActsOnTheNamedItemOnlyAndNeverFollowsLinks) {
  test_support::TemporaryFolder folder;
  const auto game = folder.path() / "Game";
  fs::create_directories(game);
  std::ofstream(game / "run") << "x";
  mark(game);
  mark(game / "run");

  EXPECT_EQ(getXAttr(quarantineAttributeName, game.string(), xattrNoFollow), 22);
  EXPECT_EQ(removeXAttr(quarantineAttributeName, game.string(), xattrNoFollow), 0);
  EXPECT_EQ(getXAttr(quarantineAttributeName, game.string(), xattrNoFollow), -1);
  EXPECT_EQ(errno, ENODATA);
  EXPECT_GE(getXAttr(quarantineAttributeName, (game / "run").string(), xattrNoFollow), 0);

  // User attributes cannot sit on a link itself, so a link reports none and its target keeps its mark.
  fs::create_symlink(game / "run", folder.path() / "link");
  EXPECT_EQ(getXAttr(quarantineAttributeName, (folder.path() / "link").string(), xattrNoFollow), -1);
  EXPECT_EQ(removeXAttr(quarantineAttributeName, (folder.path() / "link").string(), xattrNoFollow), -1);
  EXPECT_GE(getXAttr(quarantineAttributeName, (folder.path() / "link").string(), 0), 0);
  EXPECT_GE(getXAttr(quarantineAttributeName, (game / "run").string(), xattrNoFollow), 0);
}

TEST(Quarantine, PathsBeyondTheBufferAndMissingItems) {
  const std::string longPath = "/" + std::string(1023, 'a');
  errno = EINVAL;
  EXPECT_EQ(getXAttr(quarantineAttributeName, longPath, xattrNoFollow), -1);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(removeXAttr(quarantineAttributeName, longPath, xattrNoFollow), -1);
  EXPECT_EQ(errno, 0);

  test_support::TemporaryFolder folder;
  EXPECT_TRUE(itemExistsAtPath(folder.string()));
  EXPECT_FALSE(itemExistsAtPath((folder.path() / "missing").string()));
  EXPECT_FALSE(itemExistsAtPath(""));
  fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");
  EXPECT_TRUE(itemExistsAtPath((folder.path() / "dangling").string()));
}

}  // namespace
}  // namespace tavrel::platform::quarantine
