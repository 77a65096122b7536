#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem/exception.hpp>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/filesystem/file_stream.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "tests/support/temporary_root.h"

namespace {

namespace fs = std::filesystem;
using tavrel::test_support::readTextFile;
using tavrel::test_support::TemporaryFolder;
using tavrel::test_support::writeTextFile;
using zarn::Filesystem;
using zarn::Path;

const std::string kNotUtf8 = "bad\xff\xfename";

std::vector<std::string> Texts(const std::vector<Path>& paths) {
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(path.ToString());
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(ZarnPath, TextThatIsNotUtf8IsRefused) {
  EXPECT_THROW(Path{kNotUtf8}, std::range_error);
  Path path("kept");
  EXPECT_FALSE(Path::Parse(kNotUtf8, path));
  EXPECT_EQ(path.ToString(), "kept");
  EXPECT_FALSE(zarn::Portability::IsFilenamePortable(kNotUtf8));
  EXPECT_FALSE(zarn::Portability::IsFilenamePortable(""));
  EXPECT_FALSE(zarn::Portability::IsFilenamePortable(std::string(32768, 'a')));
  EXPECT_TRUE(zarn::Portability::IsFilenamePortable("sauvegarde été.dat"));
  EXPECT_EQ(Path(L"d\u00e9j\u00e0").ToString(), "d\xc3\xa9j\xc3\xa0");
}

TEST(ZarnPath, PartsFollowVersion3Rules) {
  EXPECT_EQ(Path("/a/b/").GetFilename().ToString(), ".");
  EXPECT_EQ(Path("/a/b").GetFilename().ToString(), "b");
  EXPECT_EQ(Path("/a/b").GetParentPath().ToString(), "/a");
  EXPECT_FALSE(Path("b").HasParentPath());
  EXPECT_TRUE(Path("/a").IsAbsolute());
  EXPECT_TRUE(Path("a/b").IsRelative());
  EXPECT_EQ(Texts(Path("/a/b/").Split()), (std::vector<std::string>{".", "/", "a", "b"}));
  EXPECT_EQ(Path("/a/b/").Split().front().ToString(), "/");
}

TEST(ZarnPath, JoiningAddsOneSeparator) {
  const struct {
    const char* left;
    const char* right;
    const char* joined;
  } cases[] = {
      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a//b"}, {"", "b", "b"}, {"a", "", "a"},
  };
  for (const auto& each : cases) EXPECT_EQ((Path(each.left) / Path(each.right)).ToString(), each.joined);
}

TEST(ZarnPath, AbsolutePathsAreNormalisedLexically) {
  const struct {
    const char* path;
    const char* base;
    const char* absolute;
  } cases[] = {
      {"a/./b/../c", "/x", "/x/a/c"},
      {"/y/../z/", "/x", "/z"},
      {"a/b/.", "/x/", "/x/a/b"},
      {"..", "/x/y", "/x"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(Path(each.path).ToAbsolutePath(Path(each.base)).ToString(), each.absolute) << each.path;
  }
  EXPECT_EQ(Path("f").ToAbsolutePath(Path::CURRENT_DIRECTORY_TAG).ToString(), (fs::current_path() / "f").string());
}

class FilesystemTest : public ::testing::Test {
protected:
  Path At(const std::string& name) const { return Path(folder.string()) / name; }

  TemporaryFolder folder;
};

TEST_F(FilesystemTest, CreateDirectoryNeverDeletesWhatIsInTheWay) {
  writeTextFile(folder.path() / "taken", "user data");
  EXPECT_FALSE(Filesystem::CreateDirectory(At("taken"), false));
  EXPECT_FALSE(Filesystem::CreateDirectory(At("taken"), true));
  EXPECT_EQ(readTextFile(folder.path() / "taken"), "user data");

  fs::create_symlink(folder.path() / "taken", folder.path() / "link");
  EXPECT_FALSE(Filesystem::CreateDirectory(At("link"), true));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "link"));
}

TEST_F(FilesystemTest, CreateDirectoryMakesParentsOnlyWhenRecursive) {
  EXPECT_FALSE(Filesystem::CreateDirectory(At("missing/child"), false));
  EXPECT_TRUE(Filesystem::CreateDirectory(At("missing/child"), true));
  EXPECT_TRUE(Filesystem::DirectoryExists(At("missing/child")));
  EXPECT_TRUE(Filesystem::CreateDirectory(At("missing/child"), false));
  EXPECT_TRUE(Filesystem::CreateDirectory(At("missing/other"), false));
}

TEST_F(FilesystemTest, ListDirectoryGivesRelativeOrAbsoluteEntries) {
  writeTextFile(folder.path() / "a.txt", "a");
  writeTextFile(folder.path() / "sub" / "b.txt", "b");
  std::vector<Path> entries;
  ASSERT_TRUE(Filesystem::ListDirectory(At(""), entries, true, false));
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{"a.txt", "sub", "sub/b.txt"}));
  ASSERT_TRUE(Filesystem::ListDirectory(At(""), entries, false, true));
  EXPECT_EQ(Texts(entries), (std::vector<std::string>{At("a.txt").ToString(), At("sub").ToString()}));

  EXPECT_FALSE(Filesystem::ListDirectory(At("a.txt"), entries, false, false));
  EXPECT_FALSE(Filesystem::ListDirectory(At("none"), entries, false, false));
  EXPECT_EQ(entries.size(), 2u);
}

TEST_F(FilesystemTest, DeleteMoveAndCopy) {
  EXPECT_TRUE(Filesystem::Delete(At("never-there")));
  writeTextFile(folder.path() / "tree" / "deep" / "x", "x");
  EXPECT_TRUE(Filesystem::Delete(At("tree")));
  EXPECT_FALSE(fs::exists(folder.path() / "tree"));

  writeTextFile(folder.path() / "source", "new");
  writeTextFile(folder.path() / "target", "old");
  EXPECT_FALSE(Filesystem::Copy(At("source"), At("target")));
  EXPECT_EQ(readTextFile(folder.path() / "target"), "old");
  EXPECT_TRUE(Filesystem::Copy(At("source"), At("copy")));
  EXPECT_EQ(readTextFile(folder.path() / "copy"), "new");
  EXPECT_FALSE(Filesystem::Copy(At(""), At("folder-copy")));

  EXPECT_TRUE(Filesystem::Move(At("source"), At("target")));
  EXPECT_EQ(readTextFile(folder.path() / "target"), "new");
  EXPECT_FALSE(Filesystem::FileExists(At("source")));
  EXPECT_FALSE(Filesystem::Move(At("source"), At("elsewhere")));
}

TEST_F(FilesystemTest, ContentSizesAndDigests) {
  const std::string content = std::string(1000, 'z') + "abc";
  ASSERT_TRUE(Filesystem::WriteFileBinaryContent(At("data"), content.data(), content.size()));
  std::string read;
  EXPECT_TRUE(Filesystem::ReadFileBinaryContent(At("data"), read));
  EXPECT_EQ(read, content);
  EXPECT_TRUE(Filesystem::ReadFileContent(At("data"), read));
  EXPECT_EQ(read, content);
  char buffer[10];
  std::uint32_t count = 0;
  EXPECT_TRUE(Filesystem::ReadFileBinaryContent(At("data"), buffer, sizeof buffer, count));
  EXPECT_EQ(count, 10u);
  EXPECT_FALSE(Filesystem::ReadFileBinaryContent(At("none"), read));
  EXPECT_FALSE(Filesystem::WriteFileBinaryContent(At("none/inside"), "x", 1));

  std::uint64_t size = 0;
  EXPECT_TRUE(Filesystem::FileSize(At("data"), size));
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(Filesystem::GetFileSize(At("data")), content.size());
  EXPECT_FALSE(Filesystem::FileSize(At("none"), size));
  EXPECT_THROW(Filesystem::GetFileSize(At("none")), boost::filesystem::filesystem_error);

  writeTextFile(folder.path() / "abc", "abc");
  zarn::security::Hash<32> sha;
  zarn::security::Hash<16> md5;
  ASSERT_TRUE(Filesystem::FileSha256(At("abc"), sha));
  EXPECT_EQ(sha.ToString(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(Filesystem::FileMd5(At("abc"), md5));
  EXPECT_EQ(md5.ToString(), "900150983cd24fb0d6963f7d28e17f72");
  zarn::security::openssl::Sha256 whole;
  whole.Update(content.data(), content.size());
  zarn::security::Hash<32> expected;
  whole.Finish(expected);
  ASSERT_TRUE(Filesystem::FileSha256(At("data"), sha));
  EXPECT_EQ(sha, expected);
  EXPECT_FALSE(Filesystem::FileMd5(At("none"), md5));
}

TEST_F(FilesystemTest, TimestampsAndPermissions) {
  writeTextFile(folder.path() / "f", "x");
  const zarn::Time when(1'700'000'000'123'456);
  ASSERT_TRUE(Filesystem::SetFileModificationTimestamp(At("f"), when));
  zarn::Time read;
  ASSERT_TRUE(Filesystem::FileModificationTimestamp(At("f"), read));
  EXPECT_EQ(read.GetMicroseconds(), 1'700'000'000'000'000u);
  EXPECT_FALSE(Filesystem::FileModificationTimestamp(At("none"), read));

  ::chmod((folder.path() / "f").c_str(), 0644);
  Filesystem::Permissions permissions = 0;
  EXPECT_TRUE(Filesystem::GetFilePermissions(At("f"), permissions));
  EXPECT_EQ(permissions, 0644u);
  EXPECT_TRUE(Filesystem::SetFilePermissions(At("f"), 0600));
  EXPECT_TRUE(Filesystem::GetFilePermissions(At("f"), permissions));
  EXPECT_EQ(permissions, 0600u);
  EXPECT_FALSE(Filesystem::GetFilePermissions(At(""), permissions));
  EXPECT_FALSE(Filesystem::SetFilePermissions(At("none"), 0600));
}

TEST_F(FilesystemTest, FileStreamReadsFromItsOffsetAndAppendsAtTheEnd) {
  EXPECT_EQ(zarn::FileStream::Open(At("missing"), true), nullptr);
  writeTextFile(folder.path() / "four", "1234");
  auto stream = zarn::FileStream::Open(At("four"), true);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 4u);
  char buffer[10];
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(stream->GetLastError(), 0);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(stream->IsValid());
  EXPECT_EQ(stream->Write("5", 1), 0u) << "a read-only file takes nothing";
  EXPECT_EQ(stream->GetLastError(), 1);

  auto appending = zarn::FileStream::Open(At("four"), false);
  ASSERT_NE(appending, nullptr);
  EXPECT_EQ(appending->Read(buffer, 2), 2u);
  EXPECT_EQ(appending->Write("56", 2), 2u);
  EXPECT_EQ(appending->Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(appending->ToString(), "123456");
  appending->SeekFront();
  EXPECT_EQ(appending->Read(buffer, 1), 1u);
  EXPECT_EQ(buffer[0], '1');
  appending->Close();
  EXPECT_EQ(readTextFile(folder.path() / "four"), "123456");

  auto created = zarn::FileStream::Create(At("four"));
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsEmpty());
  EXPECT_EQ(created->Write("ab", 2), 2u);
  EXPECT_EQ(created->ToString(), "ab");
  EXPECT_EQ(zarn::FileStream::Create(At("no/such/folder")), nullptr);
}

TEST_F(FilesystemTest, FileStreamReportsAFullDevice) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  auto full = zarn::FileStream::Open(Path("/dev/full"), false);
  ASSERT_NE(full, nullptr);
  const std::string block(8192, 'x');
  EXPECT_LT(full->Write(block.data(), block.size()), block.size() + 1);
  EXPECT_EQ(full->GetLastError(), 3);
}

}  // namespace
