#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "peer/zarn_utils/compression/zlib.h"
#include "peer/zarn_utils/filesystem/filesystem.h"
#include "peer/zarn_utils/string.h"
#include "tests/support/temporary_root.h"

namespace {

using tavrel::test_support::readTextFile;
using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn_1_92_2::Filesystem;
using zarn_1_92_2::Path;

unsigned Mode(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(PeerPath, DropsBytesThatAreNotUtf8) {
  EXPECT_EQ(Path("saves/\xff"
                 "slot\xe2\x82"
                 "1")
                .ToString(),
            "saves/slot1");
  EXPECT_EQ(Path("caf\xc3\xa9").ToString(), "caf\xc3\xa9");
  Path parsed;
  EXPECT_TRUE(
      Path::Parse("a\xc0\x80"
                  "b",
                  parsed));
  EXPECT_EQ(parsed.ToString(), "ab");
  EXPECT_TRUE(
      zarn_1_92_2::String::Parse("x/\xfe"
                                 "y",
                                 parsed));
  EXPECT_EQ(parsed.ToString(), "x/y");
  EXPECT_EQ((Path("a") / "/b").ToString(), "a/b");
  EXPECT_EQ((Path("a/b/") / Path("c")).ToString(), "a/b/c");
}

class PeerFilesystemTest : public ::testing::Test {
protected:
  TemporaryFolder folder_;
  std::filesystem::path root_ = folder_.path();
};

TEST_F(PeerFilesystemTest, CreatingAFolderNeverDeletesAFileInTheWay) {
  writeTextFile(root_ / "data", "keep me");
  EXPECT_FALSE(Filesystem::CreateDirectory(Path((root_ / "data").string()), true));
  EXPECT_EQ(readTextFile(root_ / "data"), "keep me");
  EXPECT_TRUE(Filesystem::CreateDirectory(Path((root_ / "a/b/c").string()), true));
  EXPECT_TRUE(Filesystem::DirectoryExists(Path((root_ / "a/b/c").string())));
}

TEST_F(PeerFilesystemTest, BinaryFilesAreReplacedWholeThroughATemporaryFile) {
  const Path file((root_ / "save.bin").string());
  const std::string first("\x00\x01\xff", 3);
  ASSERT_TRUE(Filesystem::WriteFileBinaryContent(file, first.data(), 3));
  std::string read;
  ASSERT_TRUE(Filesystem::ReadFileBinaryContent(file, read));
  EXPECT_EQ(read, first);
  ::chmod((root_ / "save.bin").c_str(), 0640);
  ASSERT_TRUE(Filesystem::WriteFileBinaryContent(file, "new", 3));
  ASSERT_TRUE(Filesystem::ReadFileBinaryContent(file, read));
  EXPECT_EQ(read, "new");
  EXPECT_EQ(Mode(root_ / "save.bin"), 0640u) << "the replaced file keeps its permission bits";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left behind";
}

TEST_F(PeerFilesystemTest, AFailedWriteLeavesTheTargetAsItWas) {
  writeTextFile(root_ / "save.bin", "old content");
  // A file-size limit makes the write fail part way, for any user.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = Filesystem::WriteFileBinaryContent(Path((root_ / "save.bin").string()), "new content", 11);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(readTextFile(root_ / "save.bin"), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()), 1);
  EXPECT_FALSE(Filesystem::WriteFileBinaryContent(Path((root_ / "missing/save.bin").string()), "x", 1));
}

TEST_F(PeerFilesystemTest, CopiesFilesFoldersAndLinksByTheirKind) {
  writeTextFile(root_ / "source" / "inner.txt", "inner");
  ::chmod((root_ / "source").c_str(), 0750);
  ASSERT_TRUE(Filesystem::Copy(Path((root_ / "source").string()), Path((root_ / "copy").string())));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "copy"));
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "copy")) << "a folder is copied without its content";
  EXPECT_EQ(Mode(root_ / "copy"), 0750u);
  std::filesystem::create_symlink("source/inner.txt", root_ / "link");
  ASSERT_TRUE(Filesystem::Copy(Path((root_ / "link").string()), Path((root_ / "link2").string())));
  EXPECT_EQ(std::filesystem::read_symlink(root_ / "link2"), "source/inner.txt");
  ASSERT_TRUE(Filesystem::Copy(Path((root_ / "source/inner.txt").string()), Path((root_ / "file.txt").string())));
  EXPECT_EQ(readTextFile(root_ / "file.txt"), "inner");
  EXPECT_FALSE(Filesystem::Copy(Path((root_ / "source/inner.txt").string()), Path((root_ / "file.txt").string())))
      << "an existing target is not overwritten";
  EXPECT_FALSE(Filesystem::Copy(Path((root_ / "nothing").string()), Path((root_ / "x").string())));
}

TEST_F(PeerFilesystemTest, ListsFoldersRecursivelyRelativeToTheFolder) {
  writeTextFile(root_ / "list" / "file", "1");
  writeTextFile(root_ / "list" / "sub" / "inner", "2");
  std::vector<zarn::Path> entries;
  ASSERT_TRUE(Filesystem::ListDirectory(Path((root_ / "list").string()), entries, true, false));
  std::set<std::string> names;
  for (const auto& entry : entries) names.insert(entry.ToString());
  EXPECT_EQ(names, (std::set<std::string>{"file", "sub", "sub/inner"}));
  ASSERT_TRUE(Filesystem::ListDirectory(Path((root_ / "list").string()), entries, false, false));
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(Filesystem::Delete(Path((root_ / "list").string())));
  EXPECT_TRUE(Filesystem::Delete(Path((root_ / "list").string())));
}

TEST(PeerCompression, GzipStreamsRoundTripWithTheFixedHeader) {
  namespace zlib = zarn_1_92_2::compression::zlib;
  const std::string text(100000, 'z');
  zarn_1_92_2::StringStream plain(text), packed, unpacked;
  ASSERT_EQ(zlib::Compress(plain, packed, zlib::FORMAT_GZIP), 0);
  const std::string bytes = packed.ToString();
  ASSERT_GT(bytes.size(), 20u);
  EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08");
  EXPECT_EQ(bytes[9], 11);
  EXPECT_TRUE(zlib::IsGzippedStream(packed));
  packed.SeekFront();
  ASSERT_EQ(zlib::Decompress(packed, unpacked, zlib::FORMAT_GZIP), 0);
  EXPECT_EQ(unpacked.ToString(), text);
  packed.SeekFront();
  zarn_1_92_2::StringStream wrongFormat, empty, nothing;
  EXPECT_EQ(zlib::Decompress(packed, wrongFormat, 0), -3);
  EXPECT_EQ(zlib::Decompress(empty, nothing, zlib::FORMAT_GZIP), -3);
  zarn_1_92_2::StringStream shortStream(bytes.substr(0, 19));
  EXPECT_FALSE(zlib::IsGzippedStream(shortStream));
}

}  // namespace
