#include <filesystem>
#include <string>

#include <Poco/Path.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/path_algorithms.h"

namespace tavrel::fundamentals::path_algorithms {
namespace {

std::string relative(const std::string& base, const std::string& target) {
  return relativePath(base, target).toString(Poco::Path::PATH_UNIX);
}

TEST(RelativePaths, TargetsInsideTheBase) {
  EXPECT_EQ(relative("/a/b", "/a/b/c/d.txt"), "c/d.txt");
  EXPECT_EQ(relative("/a/b", "/a/b/d.txt"), "d.txt");
  EXPECT_EQ(relative("/games/x/", "/games/x/data/a.pak"), "data/a.pak");
  EXPECT_FALSE(relativePath("/a/b", "/a/b/c/d.txt").isAbsolute());
}

TEST(RelativePaths, TargetsOutsideTheBaseClimbOutOfIt) {
  EXPECT_EQ(relative("/a/b", "/a/c/d.txt"), "../c/d.txt");
  EXPECT_EQ(relative("/a/b/c", "/x/y.txt"), "../../../x/y.txt");
  EXPECT_EQ(relative("/a/b/c", "/a/f.txt"), "../../f.txt");
  // Folder names compare byte for byte.
  EXPECT_EQ(relative("/a/B", "/a/b/f.txt"), "../b/f.txt");
}

TEST(PathTexts, SeparatorsAndTrailingSlashes) {
  EXPECT_EQ(toUnixSeperator(R"(a\b\\c)"), "a/b//c");
  EXPECT_EQ(normalizePath(R"(C:\x\.\..\Y)"), "C:/x/./../Y");
  EXPECT_EQ(removeTrailingSeparators("/a//"), "/a");
  EXPECT_EQ(removeTrailingSeparators("/"), "");
  EXPECT_EQ(removeTrailingSeparators(R"(/a\)"), R"(/a\)");
  EXPECT_TRUE(isAbsolute("/a"));
  EXPECT_FALSE(isAbsolute("a/b"));
  EXPECT_FALSE(isAbsolute(""));
}

TEST(PathTexts, AppendingToPocoPaths) {
  const Poco::Path base("/a/b");
  EXPECT_EQ((base + "c/d.txt").toString(Poco::Path::PATH_UNIX), "/a/b/c/d.txt");
  EXPECT_EQ((Poco::Path("/a/") + "e").toString(Poco::Path::PATH_UNIX), "/a/e");
}

TEST(PathEquality, IgnoresCaseAndOneTrailingSeparator) {
  EXPECT_TRUE(Poco::Path("/Games/X/") == Poco::Path("/games/x"));
  // A last ".." is a name to POCO's reader and the comparison does not resolve it.
  EXPECT_FALSE(Poco::Path("/a/b/..") == Poco::Path("/a"));
  EXPECT_TRUE(Poco::Path("/a/b/..") != Poco::Path("/a"));
  EXPECT_TRUE(Poco::Path("/a/b") != Poco::Path("/a/c"));
  EXPECT_TRUE(Poco::Path("/") == Poco::Path("/"));
  const auto here = std::filesystem::current_path().string();
  EXPECT_TRUE(Poco::Path("relative/file") == Poco::Path(here + "/RELATIVE/file"));
}

TEST(IllegalCharacters, ReplacedByAFormat) {
  EXPECT_EQ(replaceIllegalFilenameCharacters("a:b/c?", "-"), "a-b-c-");
  EXPECT_EQ(replaceIllegalFilenameCharacters("a:b/c?", ""), "abc");
  EXPECT_EQ(replaceIllegalFilenameCharacters(R"(<>|?\*/:")", "_"), "_________");
  EXPECT_EQ(replaceIllegalFilenameCharacters("a*b", "[$&]"), "a[*]b");
  EXPECT_EQ(replaceIllegalFilenameCharacters("plain name.txt", "-"), "plain name.txt");
}

TEST(SplittingPaths, FolderAndFileName) {
  using Split = std::pair<std::string, std::string>;
  EXPECT_EQ(splitFilePathName("/a/b/c.txt"), Split("/a/b", "c.txt"));
  EXPECT_EQ(splitFilePathName("/c.txt"), Split("", "c.txt"));
  EXPECT_EQ(splitFilePathName(R"(C:\a\c.txt)"), Split(R"(C:\a)", "c.txt"));
  try {
    splitFilePathName("c.txt");
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Cannot strip file-name path, c.txt, without directory separators.");
  }
}

TEST(SplittingPaths, BaseNameAndExtension) {
  using Split = std::pair<std::string, std::string>;
  EXPECT_EQ(extractBaseFilenameExtension("/x/archive.tar.gz"), Split("archive.tar", "gz"));
  EXPECT_EQ(extractBaseFilenameExtension("README"), Split("README", ""));
  EXPECT_EQ(extractBaseFilenameExtension("/x/gry/żółw.bin"), Split("żółw", "bin"));
}

TEST(AppendingPaths, OneSeparatorBetweenBaseAndParts) {
  EXPECT_EQ(appendPath("/a/b", "c"), "/a/b/c");
  EXPECT_EQ(appendPath("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(appendPath("", "c"), "c");
  EXPECT_EQ(appendPath("/a", "/x"), "/a/x");
  EXPECT_EQ(appendPath("rel/a", "b"), "rel/a/b");
  EXPECT_EQ(appendPath(std::string("/a"), "b", std::string("c/d"), "e.json"), "/a/b/c/d/e.json");
  EXPECT_EQ(appendPath("/a/./b", "./c"), "/a/b/c");
}

}  // namespace
}  // namespace tavrel::fundamentals::path_algorithms
