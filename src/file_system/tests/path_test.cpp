#include "file_system/path.h"

#include "file_system/file_system_errors.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>
#include <QString>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tavrel::file_system {
namespace {

[[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({"FileSystem"});

using Flags = Path::NormalizationFlags;
using namespace std::string_literals;

std::string reasonOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const PathError& error) {
    const auto at = error.message().find("Specific Reason: ");
    return at == std::string::npos ? error.message() : error.message().substr(at + 17);
  }
  return "no error";
}

TEST(Path, KeepsTheTextWithoutOneTrailingSeparator) {
  EXPECT_EQ(Path("/").string(), "/");
  EXPECT_EQ(Path("/a/").string(), "/a");
  EXPECT_EQ(Path("a//").string(), "a/");
  EXPECT_EQ(Path(std::string("/a/b")).string(), "/a/b");
  EXPECT_EQ(Path(QString::fromUtf8("/gry/żółw")).string(), "/gry/żółw");
  EXPECT_EQ(Path(std::string_view("x\\y:z")).string(), "x\\y:z");
}

TEST(Path, RefusesEmptyTextsAndIllegalCharacters) {
  const std::string expectedEmpty = "The path cannot be empty.";
  EXPECT_EQ(reasonOf([] { Path(""s); }), expectedEmpty);
  EXPECT_EQ(reasonOf([] { Path(std::string_view()); }), expectedEmpty);
  EXPECT_EQ(reasonOf([] { Path(""); }), expectedEmpty);
  EXPECT_EQ(reasonOf([] { Path("/a\0b"s); }), "Cannot contain the file-system illegal character '\0'."s);
  EXPECT_EQ(reasonOf([] { Path("/a") + "x\0"s; }), "Cannot contain the file-system illegal character '\0'."s);
  try {
    Path("/a") + "x\0"s;
  } catch (const PathError& error) {
    EXPECT_NE(error.message().find("upon the path 'x\0'"s), std::string::npos) << "names the suffix";
  }
}

TEST(Path, JoinsWithoutCleaning) {
  EXPECT_EQ((Path("/a") / Path("b")).string(), "/a/b");
  EXPECT_EQ((Path("/") / "b").string(), "//b");
  EXPECT_EQ((Path("/a") / std::string("b/")).string(), "/a/b");
  EXPECT_EQ((Path("/a/f") + ".state").string(), "/a/f.state");
  Path path("/a");
  path /= Path("b");
  path /= Path("c");
  EXPECT_EQ(path.string(), "/a/b/c");
}

TEST(Path, AbsoluteTexts) {
  EXPECT_TRUE(Path("/x").isAbsolute());
  EXPECT_FALSE(Path("x").isAbsolute());
  EXPECT_FALSE(Path(":/resource").isAbsolute());
}

TEST(Path, NormalizedFormIsAbsoluteAndCleaned) {
  const auto current = std::filesystem::current_path().string();
  EXPECT_EQ(Path("/a/./b/../c//d").normalized(Flags::None).string(), "/a/c/d");
  EXPECT_EQ(Path("x/y").normalized(Flags::NativeSeparators).string(), current + "/x/y");
  EXPECT_EQ(Path("/A/B").localized().string(), "/A/B");
  EXPECT_EQ(Path("/A/./B").native(), "/A/B");
  EXPECT_EQ(Path("/A/B").normalized(Flags::NormalizedCase).string(), "/A/B") << "case-sensitive root";
}

TEST(Path, ComparesNormalizedFormsUnderTheCaseRule) {
  ASSERT_TRUE(isCaseSensitive());
  EXPECT_EQ(Path("/tmp/x/"), Path("/tmp/./x"));
  EXPECT_EQ(Path("rel"), Path(std::filesystem::current_path().string() + "/rel"));
  EXPECT_FALSE(Path("/Tmp/X") == Path("/tmp/x"));
  EXPECT_TRUE(Path("/Tmp/X") < Path("/tmp/x"));
  EXPECT_TRUE(Path("/a") < Path("/a/b")) << "a shorter equal prefix is smaller";
  const Path same("/z");
  EXPECT_FALSE(same < same);
  EXPECT_TRUE(pathsMatch("/a/B", "/a/B"));
  EXPECT_FALSE(pathsMatch("/a/B", "/a/b"));
  EXPECT_EQ(normalizeCase("/A/b"), "/A/b");
}

TEST(Path, ParentIsAbsolute) {
  EXPECT_EQ(Path("/a/b/c").parent().string(), "/a/b");
  EXPECT_EQ(Path("/").parent().string(), "/");
  EXPECT_EQ(Path("x").parent().string(), std::filesystem::current_path().string());
}

TEST(Path, DanglingLinkExists) {
  test_support::TemporaryFolder folder;
  const auto link = folder.path() / "link";
  std::filesystem::create_symlink(folder.path() / "missing", link);
  EXPECT_TRUE(Path(link.string()).doesExist());
  EXPECT_FALSE(Path((folder.path() / "missing").string()).doesExist());
}

TEST(Path, FormatsAndPrints) {
  const Path path("/a/./B");
  EXPECT_EQ(fmt::format("{}", path), "/a/./B");
  EXPECT_EQ(fmt::format("{:n}", path), "/a/B");
  std::ostringstream stream;
  stream << path << ' ' << (Flags::NormalizedCase | Flags::NativeSeparators) << ' ' << Flags::None << ' '
         << static_cast<Flags>(8 | 4);
  EXPECT_EQ(stream.str(), "/a/./B NormalizedCase|NativeSeparators None ExtendedLengthPrefix");
}

TEST(Path, ExpandsEnvironmentVariables) {
  ::setenv("TAVREL_GAMES", "/games", 1);
  ::unsetenv("TAVREL_UNSET");
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(expandPath("$HOME/x"), home + "/x");
  EXPECT_EQ(expandPath("${TAVREL_GAMES}/a:$TAVREL_GAMES"), "/games/a:/games");
  EXPECT_EQ(expandPath("${TAVREL_UNSET}/x"), "${TAVREL_UNSET}/x");
  EXPECT_NE(
      test_support::recentLogs().find(
          "The supplied path pattern, TAVREL_UNSET (${TAVREL_UNSET}), did not expand to an environment variable."),
      std::string::npos);
  EXPECT_EQ(expandPath("~/x"), "~/x");
  ::setenv("TAVREL_NESTED", "$HOME", 1);
  EXPECT_EQ(expandPath("$TAVREL_NESTED/x"), "$HOME/x");
}

TEST(Path, PiecesOfPathTexts) {
  EXPECT_EQ(parentDirectoryFromPath("/a/b/c"), "/a/b/");
  EXPECT_EQ(parentDirectoryFromPath("/"), "/");
  EXPECT_EQ(parentDirectoryFromPath("~/x"), std::string(std::getenv("HOME")) + "/");
  EXPECT_EQ(filenameFromPath("/a/b/"), "");
  EXPECT_EQ(filenameFromPath("/a/b.txt"), "b.txt");
  EXPECT_EQ(fileExtension(Path("/a/b.tar.gz")), "gz");
  EXPECT_EQ(fileExtension(Path("/a/b")), "");
}

TEST(Path, LocalFilePathAcceptsFileUrls) {
  EXPECT_EQ(toLocalFilePath(Path("file:///tmp/a%20b")).toStdString(), "/tmp/a b");
  EXPECT_EQ(toLocalFilePath(Path("/tmp/a b")).toStdString(), "/tmp/a b");
}

}  // namespace
}  // namespace tavrel::file_system
