#include "communication_service/service/storage/local_file_system_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "communication_service/service/storage/locking_process_finder.h"
#include "communication_service/zarn_utils/filesystem/file_stream.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using common::FileSpecifier;

const std::unordered_set<std::string> kDefaultBlacklist{".exe", ".bat", ".cmd", ".vbs", ".msi", ".ps1",
                                                        ".com", ".pif", ".lnk", ".dll", ".jar"};

using test_support::md5Hex;

// The gzip form the backend's versions are hashed by, made with zlib directly.
using test_support::serviceGzip;

class LocalFileSystemClientTest : public ::testing::Test {
protected:
  fs::path Saves() const { return root.path() / "saves"; }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((Saves() / relative).parent_path());
    test_support::writeTextFile(Saves() / relative, text);
  }
  std::shared_ptr<CloudStorageLocalFileSystemClient> Client(const std::string& name = "saves") {
    return std::make_shared<CloudStorageLocalFileSystemClient>(logs,
                                                               StorageMetadata(name, zarn::Path(Saves().string())));
  }
  static std::vector<std::string> Paths(const common::FilesMetadata& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.GetSpecifier().ToString());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  test_support::TemporaryFolder root;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> logs = std::make_shared<zarn::testing::RecordingLoggerRoot>();
};

TEST_F(LocalFileSystemClientTest, ListingSkipsHiddenTemporaryAndLinkedEntries) {
  Write("a.sav", "a");
  Write(".hidden", "h");
  Write(".cache/b.sav", "b");
  Write("0123456789ab.zarndownload", "t");
  Write("0123456789AB.zarndownload", "T");
  Write("slot1/c.sav", "c");
  test_support::writeTextFile(root.path() / "outside.sav", "secret");
  fs::create_directories(root.path() / "outside");
  test_support::writeTextFile(root.path() / "outside" / "d.sav", "d");
  fs::create_symlink(root.path() / "outside.sav", Saves() / "linked.sav");
  fs::create_directory_symlink(root.path() / "outside", Saves() / "linked");
  fs::last_write_time(Saves() / "slot1" / "c.sav", fs::file_time_type::clock::now() + std::chrono::hours(48));

  common::FilesMetadata files;
  ASSERT_TRUE(Client()->GetFilesMetadata(files));
  EXPECT_EQ((std::vector<std::string>{"saves/0123456789AB.zarndownload", "saves/a.sav", "saves/slot1/c.sav"}),
            Paths(files));
  zarn::Time newest;
  for (const auto& file : files) {
    EXPECT_EQ(1U, file.GetFileSize());
    EXPECT_TRUE(file.GetRawDataHash().empty());
    newest = std::max(newest, file.GetLastModifiedHostTime());
  }
  EXPECT_EQ(newest, files.GetStorageNameTimes().at("saves"));

  fs::remove_all(Saves());
  fs::create_directories(Saves());
  common::FilesMetadata empty;
  ASSERT_TRUE(Client()->GetFilesMetadata(empty));
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(zarn::Time(), empty.GetStorageNameTimes().at("saves"));
}

TEST_F(LocalFileSystemClientTest, HashesMatchMd5OfBytesAndOfTheirGzipForm) {
  std::string big;
  for (int index = 0; index < 300000; ++index) big += static_cast<char>((index * 7919) % 251);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"empty.sav", ""}, {"text.sav", "hello saves"}, {"big/blob.bin", big}};
  for (const auto& [name, bytes] : cases) Write(name, bytes);
  Write("copy.sav", "hello saves");
  auto owner = Client();
  auto& client = *owner;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    common::FileMetadata withRemote;
    ASSERT_TRUE(client.GetFileMetadata(FileSpecifier("saves", name), withRemote, true));
    EXPECT_EQ(md5Hex(bytes), withRemote.GetRawDataHash());
    EXPECT_EQ(md5Hex(serviceGzip(bytes)), withRemote.GetRemoteVersionHash());
    EXPECT_EQ(bytes.size(), withRemote.GetFileSize());
    common::FileMetadata rawOnly;
    ASSERT_TRUE(client.GetFileMetadata(FileSpecifier("saves", name), rawOnly, false));
    EXPECT_EQ(md5Hex(bytes), rawOnly.GetRawDataHash());
    EXPECT_TRUE(rawOnly.GetRemoteVersionHash().empty());
  }
  EXPECT_EQ(20U, serviceGzip("").size());
  std::string raw1, remote1, raw2, remote2;
  ASSERT_TRUE(client.CalculateHashes(FileSpecifier("saves", "text.sav"), true, raw1, remote1));
  ASSERT_TRUE(client.CalculateHashes(FileSpecifier("saves", "copy.sav"), true, raw2, remote2));
  EXPECT_EQ(std::make_pair(raw1, remote1), std::make_pair(raw2, remote2));

  std::string raw = "kept", remote = "kept";
  EXPECT_FALSE(client.CalculateHashes(FileSpecifier("saves", "missing.sav"), true, raw, remote));
  EXPECT_EQ("kept", raw);
  EXPECT_TRUE(logs->Logged("Failed to open file to count hashes: path="));
}

TEST_F(LocalFileSystemClientTest, AccessDeniedWarningNamesHoldersAndPermissions) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("locked.sav", "x");
  fs::permissions(Saves() / "locked.sav", fs::perms::none);
  std::string raw, remote;
  EXPECT_FALSE(Client()->CalculateHashes(FileSpecifier("saves", "locked.sav"), false, raw, remote));
  EXPECT_TRUE(
      logs->Logged("access denied; path=" + (Saves() / "locked.sav").string() + ", lockedBy=[], permissions=0"));
  EXPECT_FALSE(Client()->OpenFileStream(FileSpecifier("saves", "locked.sav"), true));
  EXPECT_TRUE(logs->Logged("Failed to open file stream: access denied;"));
}

TEST_F(LocalFileSystemClientTest, TemporaryFilesRenameDeleteAndTimes) {
  Write("sub/0123456789ab.zarndownload", "nested");
  Write("keep.sav", "k");
  auto owner = Client();
  auto& client = *owner;
  FileSpecifier temporary;
  auto stream = client.CreateTemporaryFileStream("ignored", temporary);
  ASSERT_TRUE(stream);
  EXPECT_EQ("saves", temporary.GetStorageName());
  EXPECT_TRUE(filter_files::IsTemporaryFileName(temporary.GetFilePath())) << temporary.GetFilePath();
  EXPECT_EQ(5U, stream->Write("saved", 5));
  stream.reset();
  ASSERT_TRUE(client.RenameFile(temporary, FileSpecifier("saves", "deep/er/slot.sav")));
  EXPECT_EQ(
      "saved",
      std::string(
          std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(Saves() / "deep" / "er" / "slot.sav")), {}));

  FileSpecifier second;
  ASSERT_TRUE(client.CreateTemporaryFileStream("saves", second));
  ASSERT_TRUE(client.ClearTemporaryFiles());
  EXPECT_FALSE(fs::exists(Saves() / second.GetFilePath()));
  EXPECT_TRUE(fs::exists(Saves() / "sub" / "0123456789ab.zarndownload"));
  EXPECT_TRUE(fs::exists(Saves() / "keep.sav"));

  EXPECT_TRUE(client.DeleteFile(FileSpecifier("saves", "keep.sav")));
  EXPECT_FALSE(fs::exists(Saves() / "keep.sav"));
  EXPECT_TRUE(client.DeleteFile(FileSpecifier("saves", "never.sav")));

  const zarn::Time when(1700000000ULL * 1000000 + 123456);
  ASSERT_TRUE(client.SetLastModifiedTime(FileSpecifier("saves", "deep/er/slot.sav"), when));
  common::FileMetadata metadata;
  ASSERT_TRUE(client.GetFileMetadata(FileSpecifier("saves", "deep/er/slot.sav"), metadata, false));
  EXPECT_EQ(zarn::Time(1700000000ULL * 1000000), metadata.GetLastModifiedHostTime());

  FileStreamFactory factory(logs, "saves", Client());
  EXPECT_FALSE(factory.WasStreamCreated());
  ASSERT_TRUE(factory.Create());
  EXPECT_TRUE(factory.WasStreamCreated());
  EXPECT_TRUE(fs::exists(Saves() / factory.GetLastFileSpecifier().GetFilePath()));
  FileStreamFactory failing(logs, "saves", Client("x"));
  fs::remove_all(Saves());
  EXPECT_FALSE(failing.Create());
  EXPECT_FALSE(failing.WasStreamCreated());
}

TEST_F(LocalFileSystemClientTest, PathsFromOutsideNeverLeaveTheFolder) {
  Write("inside.sav", "in");
  Write("dir/own.sav", "own");
  test_support::writeTextFile(root.path() / "victim.sav", "victim");
  fs::create_directories(root.path() / "elsewhere");
  test_support::writeTextFile(root.path() / "elsewhere" / "x.sav", "x");
  fs::create_symlink(root.path() / "victim.sav", Saves() / "out.sav");
  fs::create_directory_symlink(root.path() / "elsewhere", Saves() / "outdir");
  fs::create_directory_symlink(Saves() / "dir", Saves() / "indir");
  auto owner = Client();
  auto& client = *owner;

  const std::vector<std::string> escapes{"../victim.sav",
                                         "/etc/passwd",
                                         "dir//own.sav",
                                         "./inside.sav",
                                         "dir/../inside.sav",
                                         "dir/.",
                                         "",
                                         std::string("inside.sav\0x", 12),
                                         "out.sav",
                                         "outdir/x.sav",
                                         "outdir/new.sav"};
  for (const auto& path : escapes) {
    SCOPED_TRACE(path);
    const FileSpecifier file("saves", path);
    common::FileMetadata metadata;
    EXPECT_FALSE(client.GetFileMetadata(file, metadata, true));
    EXPECT_FALSE(client.OpenFileStream(file, false));
    EXPECT_FALSE(client.DeleteFile(file));
    EXPECT_FALSE(client.SetLastModifiedTime(file, zarn::Time(0)));
    EXPECT_FALSE(client.RenameFile(FileSpecifier("saves", "inside.sav"), file));
    EXPECT_FALSE(client.RenameFile(file, FileSpecifier("saves", "taken.sav")));
  }
  EXPECT_TRUE(logs->Logged("Refused a path that leaves the storage folder"));
  EXPECT_TRUE(fs::exists(Saves() / "inside.sav"));
  EXPECT_EQ(
      "victim",
      std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(root.path() / "victim.sav")), {}));
  EXPECT_TRUE(fs::exists(root.path() / "elsewhere" / "x.sav"));
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere" / "new.sav"));

  common::FileMetadata throughInnerLink;
  EXPECT_TRUE(client.GetFileMetadata(FileSpecifier("saves", "indir/own.sav"), throughInnerLink, false));

  MultiNamespaceCloudStorageLocalFileSystemClient multi(logs, {StorageMetadata("saves", zarn::Path(Saves().string()))});
  EXPECT_FALSE(multi.DeleteFile(FileSpecifier("other", "inside.sav")));
  FileSpecifier temporary;
  EXPECT_FALSE(multi.CreateTemporaryFileStream("other", temporary));
  EXPECT_TRUE(logs->Logged("Refused a file of an unknown storage: storage=other"));
  EXPECT_TRUE(fs::exists(Saves() / "inside.sav"));
}

TEST_F(LocalFileSystemClientTest, MultipleLocationsListInNameOrderAndStopAtAFailure) {
  Write("b/one.sav", "1");
  Write("a/two.sav", "2");
  MultiNamespaceCloudStorageLocalFileSystemClient both(logs,
                                                       {StorageMetadata("b", zarn::Path((Saves() / "b").string())),
                                                        StorageMetadata("a", zarn::Path((Saves() / "a").string()))});
  common::FilesMetadata files;
  ASSERT_TRUE(both.GetFilesMetadata(files));
  ASSERT_EQ(2U, files.size());
  EXPECT_EQ("a/two.sav", files[0].GetSpecifier().ToString());
  EXPECT_EQ("b/one.sav", files[1].GetSpecifier().ToString());
  EXPECT_EQ(2U, files.GetStorageNameTimes().size());

  MultiNamespaceCloudStorageLocalFileSystemClient broken(
      logs, {StorageMetadata("b", zarn::Path((Saves() / "b").string())),
             StorageMetadata("a", zarn::Path((Saves() / "missing").string()))});
  common::FilesMetadata none;
  EXPECT_FALSE(broken.GetFilesMetadata(none));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(logs->Logged("GetFilesMetadata: failed to read files metadata for namespace a"));
  EXPECT_TRUE(MultiNamespaceCloudStorageLocalFileSystemClient(logs, {}).GetFilesMetadata(none));
}

TEST(FileFilterTest, NamesThatNeverSync) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"Thumbs.DB", true},   {"CON", true},          {"con.txt", true},   {"Lpt9.log", true},
      {"setup.EXE", true},   {".profile", true},     {"com0.sav", false}, {"console.sav", false},
      {"thumbs.dat", false}, {"noextension", false}, {"game.sav", false}, {"aux", true}};
  for (const auto& [name, ignored] : cases)
    EXPECT_EQ(ignored, filter_files::IgnoreByFilename(name, kDefaultBlacklist)) << name;
  EXPECT_FALSE(filter_files::IgnoreByFullPath("saves/lpt1/game.sav", kDefaultBlacklist));
  EXPECT_TRUE(filter_files::IgnoreByFullPath("saves/x/NUL.sav", kDefaultBlacklist));
  EXPECT_FALSE(filter_files::IgnoreByFilename("a.exe", {".EXE", "exe"}));
  EXPECT_TRUE(filter_files::IgnoreByFilename("a.sav", {".sav"}));
}

TEST(LockingProcessFinderTest, EmptyListAndTextForm) {
  EXPECT_TRUE(LockingProcessFinder::GetLockingProcessInfos(zarn::Path("/any/path")).empty());
  EXPECT_EQ("", JoinLockingProcessInfos({}));
  LockingProcessFinder::LockingProcessInfo info;
  info.SetName("game");
  info.SetImagePath(zarn::Path("/bin/game"));
  info.SetPid(42);
  info.SetSessionID(-7);
  EXPECT_EQ("(name=game, imagePath=/bin/game, startTime=1970-01-01T00:00:00.000000+00:00, pid=42, isCurrentSession=1)",
            info.ToString());
  info.SetServiceName("svc");
  info.SetStartTime(zarn::Time(1500000));
  EXPECT_EQ(
      "(name=game, serviceName=svc, imagePath=/bin/game, startTime=1970-01-01T00:00:01.500000+00:00, pid=42, "
      "isCurrentSession=1)",
      info.ToString());
  EXPECT_EQ(info.ToString() + ", " + info.ToString(), JoinLockingProcessInfos({info, info}));
  EXPECT_EQ("QuotaExceededDetails(quotaBytes=10, quotaUsedBytes=9, requiredBytes=5, requiredUploads=2)",
            IStorageClientSynchronizeListener::QuotaExceededDetails(10, 9, 5, 2).ToString());
}

}  // namespace
}  // namespace tavrel::communication_service
