// Runs in a process whose root file system answers as a case-insensitive one, so that the
// letter-case branches of paths and file operations are exercised on this machine.

#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "platform/file_flags/file_flags.h"
#include "tests/support/log_capture.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace tavrel::file_system {
namespace {

// Before main, so before anything asks for the rule (it is determined once per process).
const bool caseInsensitiveRoot = [] {
  platform::file_flags::overrideCaseSensitivity(false);
  return true;
}();

[[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({"FileSystem"});

TEST(CaseInsensitiveRoot, PathsCompareWithoutLetterCase) {
  ASSERT_TRUE(caseInsensitiveRoot);
  EXPECT_FALSE(isCaseSensitive());
  EXPECT_NE(test_support::recentLogs().find("The root file system is not case sensitive."), std::string::npos);

  EXPECT_TRUE(Path("/Tmp/X") == Path("/tmp/x/"));
  EXPECT_FALSE(Path("/Tmp/X") < Path("/tmp/x"));
  EXPECT_FALSE(Path("/tmp/x") < Path("/Tmp/X"));
  EXPECT_EQ(Path("/Tmp/X").normalized(Path::NormalizationFlags::NormalizedCase).string(), "/tmp/x");
  EXPECT_EQ(Path("/Tmp/X").localized().string(), "/Tmp/X") << "the displayed form keeps its case";
  EXPECT_EQ(fmt::format("{:n}", Path("/Tmp/X")), "/tmp/x");
  EXPECT_TRUE(pathsMatch("/Games/Ä", "/games/ä"));
  EXPECT_FALSE(pathsMatch("/games/a", "/games/a/"));
  EXPECT_EQ(normalizeCase("/Games/X"), "/games/x");
}

TEST(CaseInsensitiveRoot, MovingOntoAnotherLetterCaseRenamesThroughATemporarySibling) {
  test_support::TemporaryFolder folder;
  test_support::writeTextFile(folder.path() / "Game" / "data.bin", "data");
  const Path source((folder.path() / "Game").string());
  const Path destination((folder.path() / "game").string());

  moveFileOrDirectory(source, source);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "Game" / "data.bin")) << "a move onto itself does nothing";

  moveFileOrDirectory(source, destination);
  EXPECT_EQ(test_support::readTextFile(folder.path() / "game" / "data.bin"), "data");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Game"));
  const std::regex temporary("Will first rename the old path to '" + source.string() + "-[A-Z]{8}'");
  EXPECT_TRUE(std::regex_search(test_support::recentLogs(), temporary));
}

TEST(CaseInsensitiveRoot, CopyingOntoAnotherLetterCaseKeepsTheSource) {
  test_support::TemporaryFolder folder;
  test_support::writeTextFile(folder.path() / "Save.dat", "save");
  test_support::writeTextFile(folder.path() / "Tree" / "x", "x");

  copyFileOrDirectory(Path((folder.path() / "Save.dat").string()), Path((folder.path() / "save.dat").string()));
  copyFileOrDirectory(Path((folder.path() / "Tree").string()), Path((folder.path() / "tree").string()));

  EXPECT_EQ(test_support::readTextFile(folder.path() / "Save.dat"), "save");
  EXPECT_EQ(test_support::readTextFile(folder.path() / "save.dat"), "save");
  EXPECT_EQ(test_support::readTextFile(folder.path() / "Tree" / "x"), "x");
  EXPECT_EQ(test_support::readTextFile(folder.path() / "tree" / "x"), "x");
  EXPECT_NE(
      test_support::recentLogs().find("Detected file/directory copy on case insensitive platform with the same name."),
      std::string::npos);
}

}  // namespace
}  // namespace tavrel::file_system
