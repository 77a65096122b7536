#include <cerrno>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "product_modification/file_list_writer.h"
#include "product_modification/quarantine_manager.h"
#include "product_modification/tests/installation_fixture.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_modification {
namespace {

namespace fs = std::filesystem;
namespace files = content_system_base;
using test_fixtures::readText;
using ::testing::HasSubstr;

[[maybe_unused]] const bool quarantineLogging = test_support::startTestLoggerBeforeTests({"InstallProductDebug"});

class FileListTest : public ::testing::Test {
protected:
  FileListTest() { fs::create_directories(folders.game); }

  bool write(const content_system::ProductContents& contents) {
    return FileListWriter().write(folders.poco(folders.game), Poco::Path("/Users/Shared/Support"), contents);
  }

  test_fixtures::InstallationFolders folders;
  fs::path list = folders.game / "zarngame-tavrelFileList.ini";
};

TEST_F(FileListTest, SectionsForBaseDlcsAndDependencies) {
  auto contents = test_fixtures::makeContents("42");
  contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("game.exe", "a"));
  contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("data/a.pak", "b"));
  contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::SupportFile>("setup.app", "c"));
  EXPECT_TRUE(write(contents));
  EXPECT_EQ(
      readText(list),
      "[42]\nfiles_counter=3\nF0=game.exe\nF1=data/a.pak\nF2=/Users/Shared/Support/42/setup.app\ndirs_counter=0\n");

  contents.addGameContent(fundamentals::ProductId("7"), std::make_unique<files::GameDirectory>("dlc"));
  files::ZarnSuppliedDependency redist("Redist");
  redist.push_back(std::make_unique<files::SupportFile>("install.sh", "d"));
  contents.dependencies().push_back(std::move(redist));
  contents.dependencies().emplace_back("Empty");
  EXPECT_TRUE(write(contents));
  EXPECT_EQ(readText(list),
            "[42]\nfiles_counter=3\nF0=game.exe\nF1=data/a.pak\nF2=/Users/Shared/Support/42/setup.app\ndirs_counter=0\n"
            "[7]\nfiles_counter=1\nF0=dlc\ndirs_counter=0\n"
            "[Redist]\nfiles_counter=1\nF0=/Users/Shared/Support/Redist/install.sh\ndirs_counter=0\n"
            "[Empty]\nfiles_counter=0\ndirs_counter=0\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.game), fs::directory_iterator()), 1);
}

TEST_F(FileListTest, FailedWriteKeepsTheOldList) {
  auto contents = test_fixtures::makeContents("42");
  contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("game.exe", "a"));
  ASSERT_TRUE(write(contents));
  const auto before = readText(list);

  fs::create_directories(list.string() + ".tmp/blocking");  // the temporary file cannot be made
  contents.addGameContent(fundamentals::ProductId("42"), std::make_unique<files::GameFile>("more.exe", "b"));
  test_support::LogCapture log;
  EXPECT_FALSE(write(contents));
  EXPECT_EQ(readText(list), before);
  EXPECT_THAT(log.lines(), HasSubstr("stream status FAILED"));

  EXPECT_FALSE(FileListWriter().write(folders.poco(folders.scratch.path() / "missing"), Poco::Path("/s"), contents));
}

class QuarantineReleaseTest : public ::testing::Test {
protected:
  static void mark(const fs::path& path) {
    ASSERT_EQ(::lsetxattr(path.c_str(), "user.com.apple.quarantine", "q", 1, 0), 0);
  }
  static bool marked(const fs::path& path) {
    return ::lgetxattr(path.c_str(), "user.com.apple.quarantine", nullptr, 0) >= 0;
  }
  test_support::TemporaryFolder folder;
};

TEST_F(QuarantineReleaseTest, ReleasesTheNamedItemOnly) {
  const auto game = folder.path() / "Game";
  fs::create_directories(game);
  test_fixtures::writeText(game / "run", "x");
  mark(game);
  mark(game / "run");
  test_support::LogCapture log;
  releaseQuarantineAtPath(game.string());
  EXPECT_FALSE(marked(game));
  EXPECT_TRUE(marked(game / "run"));
  EXPECT_THAT(log.lines(), HasSubstr("Removed quarantine at path '" + game.string() + "'."));

  releaseQuarantineAtPath(game.string());
  EXPECT_THAT(log.lines(), HasSubstr("Quarantine not present on item at path '" + game.string() + "'."));
  EXPECT_THAT(log.lines(), HasSubstr("No quarantine removal performed upon path '" + game.string() + "'."));

  const auto missing = (folder.path() / "missing").string();
  releaseQuarantineAtPath(missing);
  EXPECT_THAT(log.lines(), HasSubstr("Failed to remove quarantine at path '" + missing +
                                     "' because of Failed to "
                                     "remove quarantine because " +
                                     missing + " does not exist.."));
  const std::string longPath = folder.string() + "/" + std::string(1100, 'a');
  fundamentals::Optional<QuarantineError> error;
  EXPECT_FALSE(QuarantineManager().releaseItemFromQuarantineAtPath(longPath, &error));
  EXPECT_EQ(error->code, 4);
}

TEST_F(QuarantineReleaseTest, FailedRemovalHandsOnItsErrorAndNamesAccessErrors) {
  test_fixtures::writeText(folder.path() / "item", "x");
  const auto item = (folder.path() / "item").string();
  const QuarantineManager manager;
  for (const int code : {EACCES, EIO}) {
    fundamentals::Optional<QuarantineError> error;
    test_support::LogCapture log;
    EXPECT_FALSE(manager.releaseItemFromQuarantineAtPath(
        item, [](const std::string&) { return true; },
        [code](const std::string&, fundamentals::Optional<QuarantineError>& failure) {
          failure = QuarantineError{"NSPOSIXErrorDomain", code, "denied"};
          return false;
        },
        [](const QuarantineError& failure) { return failure.code == EACCES; }, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, code);
    EXPECT_EQ(log.lines().find("Failed removing quarantine from path") != std::string::npos, code == EACCES);
  }
}

}  // namespace
}  // namespace tavrel::product_modification
