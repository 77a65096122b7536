#include "file_system/file_contents.h"

#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>
#include <QByteArray>

#include <barrier>
#include <filesystem>
#include <thread>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using test_support::readTextFile;
using test_support::TemporaryFolder;
using test_support::writeTextFile;
using namespace std::string_literals;

class FileContents : public ::testing::Test {
protected:
  Path at(const std::string& relative) const { return Path((folder.path() / relative).string()); }
  fs::path raw(const std::string& relative) const { return folder.path() / relative; }
  std::string contents(const std::string& relative) const { return readTextFile(raw(relative)); }

  // A file of 100 bytes whose byte i is 'A' + i % 26.
  Path hundredBytes() {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
    writeTextFile(raw("hundred"), text);
    return at("hundred");
  }

  TemporaryFolder folder;
};

TEST_F(FileContents, ExistenceAndSize) {
  writeTextFile(raw("file"), "12345");
  fs::create_directories(raw("folder"));
  fs::create_symlink(raw("file"), raw("link"));

  EXPECT_TRUE(fileExists(at("file")));
  EXPECT_TRUE(fileExists(at("link")));
  EXPECT_TRUE(fileExists(Path("file://" + at("file").string())));
  EXPECT_FALSE(fileExists(at("folder")));
  EXPECT_FALSE(fileExists(at("missing")));
  EXPECT_EQ(fileSize(at("file")), 5u);
  EXPECT_EQ(fileSize(at("link")), 5u);
  EXPECT_FALSE(fileSize(at("folder")).has_value());
  EXPECT_NE(test_support::recentLogs().find("Failed getting file '" + at("folder").string() +
                                            "' size: it either doesn't exist or is not a regular file."),
            std::string::npos);
}

TEST_F(FileContents, CreatingFilesOfAGivenSize) {
  createNewFile(at("new/deeper/empty"), 0);
  EXPECT_EQ(fs::file_size(raw("new/deeper/empty")), 0u);
  EXPECT_NE(
      test_support::recentLogs().find("Created new file '" + at("new/deeper/empty").string() + "' with size 0 bytes."),
      std::string::npos);

  createNewFile(at("big"), 5'000'000'000ull);
  EXPECT_EQ(fs::file_size(raw("big")), 5'000'000'000ull) << "laid out at once, not written";
  fs::remove(raw("big"));

  writeTextFile(raw("same"), "abc");
  createNewFile(at("same"), 3);
  EXPECT_EQ(contents("same"), "abc");
  EXPECT_NE(test_support::recentLogs().find("Attempting to create file '" + at("same").string() +
                                            "' which already exists with the proper size (3 B); skipping."),
            std::string::npos);

  createNewFile(at("same"), 4);
  EXPECT_EQ(contents("same"), "\0\0\0\0"s);
}

TEST_F(FileContents, CreatingOverALinkRemovesTheLinkOnly) {
  writeTextFile(raw("target"), "kept");
  fs::create_symlink(raw("target"), raw("link"));
  createNewFile(at("link"), 4);
  EXPECT_FALSE(fs::is_symlink(raw("link")));
  EXPECT_EQ(contents("link"), "\0\0\0\0"s);
  EXPECT_EQ(contents("target"), "kept");
}

TEST_F(FileContents, CreatingWhereSomethingResists) {
  writeTextFile(raw("full/inner"), "x");
  try {
    createNewFile(at("full"), 10);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_NE(error.message().find("Failed creating new file."), std::string::npos);
  }
  EXPECT_EQ(contents("full/inner"), "x");

  writeTextFile(raw("a-file"), "x");
  EXPECT_THROW(createNewFile(at("a-file/sub/new"), 1), DirectoryError);
  EXPECT_THROW(createNewFile(at("a-file/sub/new"), QByteArray("x")), DirectoryError);
  EXPECT_THROW(writeToFile(at("a-file/sub/new"), "x"s, 0), DirectoryError);
}

TEST_F(FileContents, CreatingFilesWithContents) {
  writeTextFile(raw("settings"), "a much longer previous text");
  createNewFile(at("settings"), QByteArray("short"));
  EXPECT_EQ(contents("settings"), "short");

  fs::create_directories(raw("empty-folder"));
  createNewFile(at("empty-folder"), QByteArray("now a file"));
  EXPECT_EQ(contents("empty-folder"), "now a file");

  writeTextFile(raw("target"), "kept");
  fs::create_symlink(raw("target"), raw("link"));
  createNewFile(at("link"), QByteArray("own"));
  EXPECT_FALSE(fs::is_symlink(raw("link")));
  EXPECT_EQ(contents("target"), "kept");

  writeTextFile(raw("full/inner"), "x");
  try {
    createNewFile(at("full"), QByteArray("y"));
    ADD_FAILURE();
  } catch (const DirectoryError& error) {
    EXPECT_NE(error.message().find("Directory is not empty."), std::string::npos);
  }

  EXPECT_TRUE(writeToFile(at("atomic/new"), QByteArray("bytes")));
  EXPECT_EQ(contents("atomic/new"), "bytes");
  EXPECT_FALSE(writeToFile(at("full"), QByteArray("y"))) << "a folder stands in the way";
  EXPECT_EQ(contents("full/inner"), "x");
}

TEST_F(FileContents, WritingAtOffsets) {
  EXPECT_TRUE(writeToFile(at("missing/file"), "text"s, 10));
  EXPECT_EQ(contents("missing/file"), "\0\0\0\0\0\0\0\0\0\0text"s);

  writeTextFile(raw("ten"), "0123456789");
  EXPECT_TRUE(writeToFile(at("ten"), std::string_view("abc"), 0));
  EXPECT_EQ(contents("ten"), "abc3456789");

  EXPECT_FALSE(writeToFile(at("ten"), "x"s, std::uint64_t{1} << 62)) << "beyond the largest file";
  EXPECT_NE(test_support::recentLogs().find("Could not write to file '" + at("ten").string() + "'"), std::string::npos);
  EXPECT_EQ(contents("ten"), "abc3456789");
}

TEST_F(FileContents, WritingAtAnOffsetWhereNoFileStandsClearsTheWay) {
  fs::create_symlink(raw("elsewhere/target"), raw("dangling"));
  fs::create_directories(raw("elsewhere"));
  EXPECT_TRUE(writeToFile(at("dangling"), "new"s, 0));
  EXPECT_FALSE(fs::is_symlink(raw("dangling")));
  EXPECT_EQ(contents("dangling"), "new");
  EXPECT_FALSE(fs::exists(raw("elsewhere/target"))) << "nothing is written through the link";

  writeTextFile(raw("full/inner"), "x");
  EXPECT_THROW(writeToFile(at("full"), "y"s, 0), FileError);
  EXPECT_EQ(contents("full/inner"), "x");
}

TEST_F(FileContents, WritersCreatingTheSameFileKeepEachOthersData) {
  constexpr int rounds = 100;
  const std::string first(4096, 'a');
  const std::string second(4096, 'b');
  for (int round = 0; round < rounds; ++round) {
    const Path target = at("chunks/" + std::to_string(round));
    std::barrier start(2);
    std::thread other([&] {
      start.arrive_and_wait();
      EXPECT_TRUE(writeToFile(target, second, second.size()));
    });
    start.arrive_and_wait();
    EXPECT_TRUE(writeToFile(target, first, 0));
    other.join();
    ASSERT_EQ(contents("chunks/" + std::to_string(round)), first + second) << "round " << round;
  }
}

TEST_F(FileContents, ReadingWholeAndPartialContents) {
  const Path file = hundredBytes();
  EXPECT_EQ(fileContents(file)->size(), 100u);
  EXPECT_FALSE(fileContents(at("missing")).has_value());

  EXPECT_EQ(filePartialContents(file, 26, 3), "ABC");
  EXPECT_EQ(filePartialContents(file, 98, 10), "UV");
  EXPECT_EQ(filePartialContents(file, 100, 5), "") << "an empty text, not nothing";
  EXPECT_EQ(filePartialContents(file, 500, 5), "");
  EXPECT_FALSE(filePartialContents(at("missing"), 0, 5).has_value());
  EXPECT_EQ(filePartialContents(file, 0, std::uint64_t{1} << 62)->size(), 100u) << "no buffer beyond the file";
}

TEST_F(FileContents, ReadingFromTheEnd) {
  const Path file = hundredBytes();
  const std::string all = *fileContents(file);
  EXPECT_EQ(reverseFilePartialContents(file, 10, 5), all.substr(90, 5));
  EXPECT_EQ(reverseFilePartialContents(file, 10, 20), all.substr(90));
  EXPECT_EQ(reverseFilePartialContents(file, 200, 5), all.substr(0, 5));
  EXPECT_FALSE(reverseFilePartialContents(at("missing"), 10, 5).has_value());
  EXPECT_NE(test_support::recentLogs().find("Could not open file '" + at("missing").string() +
                                            "' as it doesn't exist or is not a file."),
            std::string::npos);
}

}  // namespace
}  // namespace tavrel::file_system
