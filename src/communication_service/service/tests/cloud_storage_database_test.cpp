#include "communication_service/service/db/cloud_storage_database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "communication_service/service/storage_metadata.h"
#include "communication_service/service/tests/gameplay_file.h"

namespace tavrel::communication_service {
namespace {

using common::FileMetadata;
using common::FileSpecifier;
using testing::RawFile;
namespace fs = std::filesystem;

constexpr std::uint64_t kStorageSecond = 1'000'000;
// 2024-05-01T12:00:00Z.
constexpr std::uint64_t kStorageNoon = 1714564800ull * kStorageSecond;

std::shared_ptr<zarn::db::Database> OpenStorage(const fs::path& path) {
  zarn::db::DatabaseFactory opener(std::make_shared<zarn::testing::RecordingLoggerRoot>(),
                                   db::CloudStorageDatabaseScriptsProvider::GetInstance());
  return opener.GetDatabase(zarn::Path(path.string()));
}

struct StorageFile {
  StorageFile() : path(folder.path() / "storage.db") {
    factory = std::make_shared<db::CloudStorageDataManagerFactory>(loggerRoot, OpenStorage(path));
    manager = factory->GetFileMetadataDataManager();
    files = manager->GetFileMetadataFacade();
  }
  test_support::TemporaryFolder folder;
  fs::path path;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> loggerRoot =
      std::make_shared<zarn::testing::RecordingLoggerRoot>();
  std::shared_ptr<db::CloudStorageDataManagerFactory> factory;
  std::shared_ptr<db::CloudStorageDataManager> manager;
  db::FileMetadataFacade* files = nullptr;
};

FileMetadata MakeFile(const std::string& storage, const std::string& name, const std::string& hash) {
  FileMetadata file(FileSpecifier(storage, name));
  file.SetRawDataHash(hash);
  file.SetRemoteVersionHash(hash.empty() ? "" : "r" + hash);
  file.SetRemoteVersionTime(zarn::Time(kStorageNoon + 250'000));
  file.SetLastModifiedHostTime(zarn::Time(kStorageNoon - 60 * kStorageSecond));
  return file;
}

TEST(CloudStorageDatabaseTest, ScriptsBuildAndUpgradeTheFile) {
  const auto& scripts = db::CloudStorageDatabaseScriptsProvider::GetInstance();
  const std::size_t lengths[] = {216, 630, 752, 143, 831};
  ASSERT_EQ(scripts.GetScriptCount(), 5u);
  for (std::uint32_t index = 0; index < 5; ++index) EXPECT_EQ(scripts.GetScript(index).size(), lengths[index]) << index;

  StorageFile fresh;
  RawFile freshFile(fresh.path);
  EXPECT_EQ(freshFile.Value("PRAGMA user_version;"), "5");
  EXPECT_EQ(freshFile.Rows("SELECT name, \"notnull\", pk FROM pragma_table_info('file_metadata')"),
            (std::vector<std::string>{"storage_name|1|1", "name|1|2", "raw_data_hash|0|0", "remote_version_hash|0|0",
                                      "replaceable_remote_version_hash|0|0", "remote_version_time|1|0",
                                      "local_deletion_time|0|0", "last_modified_host_time|1|0"}));
  EXPECT_EQ(fresh.manager->GetDatabaseMetadataFacade()->GetInstallationID(), 0u);

  test_support::TemporaryFolder folder;
  const auto path = folder.path() / "storage.db";
  {
    RawFile file(path);
    ASSERT_TRUE(file.Execute(scripts.GetScriptWithUserVersion(0)));
    ASSERT_TRUE(file.Execute("INSERT INTO file_metadata VALUES ('slot''1.sav', '2024-01-02T03:04:05+00:00', 'abc');"));
  }
  ASSERT_NO_THROW(OpenStorage(path));
  RawFile file(path);
  EXPECT_EQ(file.Value("PRAGMA user_version;"), "5");
  EXPECT_EQ(file.Value("SELECT * FROM file_metadata"),
            "__default|slot'1.sav|abc|abc|NULL|1970-01-01T00:00:00+00:00|NULL|2024-01-02T03:04:05+00:00");
  EXPECT_EQ(file.Rows("SELECT name FROM pragma_table_info('file_metadata')"),
            freshFile.Rows("SELECT name FROM pragma_table_info('file_metadata')"));

  // A version-3 file keeps its storages and pending deletions, and gets its installation id row.
  const auto third = folder.path() / "third.db";
  {
    RawFile old(third);
    for (std::uint32_t index = 0; index < 3; ++index) ASSERT_TRUE(old.Execute(scripts.GetScriptWithUserVersion(index)));
    ASSERT_TRUE(
        old.Execute("INSERT INTO file_metadata VALUES ('saves', 'a', 'r', 'v', '2024-01-02T03:04:05+00:00', "
                    "'2024-02-02T03:04:05+00:00', '2024-01-01T00:00:00+00:00');"));
  }
  ASSERT_NO_THROW(OpenStorage(third));
  RawFile upgraded(third);
  EXPECT_EQ(upgraded.Value("SELECT * FROM file_metadata"),
            "saves|a|r|v|NULL|2024-01-02T03:04:05+00:00|2024-02-02T03:04:05+00:00|2024-01-01T00:00:00+00:00");
  EXPECT_EQ(upgraded.Value("SELECT installation_id FROM database_metadata"), "0");
}

TEST(CloudStorageDatabaseTest, FileRowsFollowTheirLife) {
  StorageFile storage;
  auto* files = storage.files;
  const auto quoted = MakeFile("it's", "dir/o'k.sav", "h1");
  ASSERT_TRUE(files->Create(quoted));
  EXPECT_FALSE(files->Create(MakeFile("it's", "dir/o'k.sav", "h2")));
  EXPECT_FALSE(files->Update(MakeFile("it's", "missing", "h2")));

  FileMetadata read;
  ASSERT_TRUE(files->FindFileMetadata(quoted.GetSpecifier(), read));
  EXPECT_EQ(read.GetSpecifier(), quoted.GetSpecifier());
  EXPECT_EQ(read.GetRawDataHash(), "h1");
  EXPECT_EQ(read.GetRemoteVersionTime().GetMicroseconds(), kStorageNoon) << "whole seconds";
  EXPECT_FALSE(read.IsMarkedForDeletion());

  const zarn::Time marked(kStorageNoon);
  EXPECT_TRUE(files->MarkForDeferredDeletion(quoted.GetSpecifier(), marked));
  EXPECT_FALSE(files->MarkForDeferredDeletion(quoted.GetSpecifier(), zarn::Time(kStorageNoon + kStorageSecond)));
  common::FilesMetadata due;
  ASSERT_TRUE(files->FindMarkedForDeferredDeletion(due, marked));
  EXPECT_TRUE(due.empty()) << "marked at the limit is not before it";
  ASSERT_TRUE(files->FindMarkedForDeferredDeletion(due, zarn::Time(kStorageNoon + kStorageSecond)));
  ASSERT_EQ(due.size(), 1u);
  EXPECT_TRUE(due.front().IsMarkedForDeletion());
  EXPECT_TRUE(files->DeleteNotMarkedForDeferredDeletion(quoted.GetSpecifier()));
  ASSERT_TRUE(files->Update(quoted));
  ASSERT_TRUE(files->FindFileMetadata(quoted.GetSpecifier(), read));
  EXPECT_FALSE(read.IsMarkedForDeletion()) << "writing a record ends the pending deletion";

  ASSERT_TRUE(files->Create(MakeFile("other", "b.sav", "h3")));
  common::FilesMetadata listed;
  listed.push_back(MakeFile("stale", "x", "y"));
  ASSERT_TRUE(files->FindAllByStorages({StorageMetadata("it's", zarn::Path("/tmp"))}, listed));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed.front().GetSpecifier().GetFilePath(), "dir/o'k.sav");

  ASSERT_TRUE(files->DeleteAll());
  EXPECT_EQ(RawFile(storage.path).Value("SELECT count(*) FROM file_metadata"), "0");
}

TEST(CloudStorageDatabaseTest, RowsDeletedRemotelyArePrunedOnceNoHashIsLeft) {
  StorageFile storage;
  auto* files = storage.files;
  const zarn::Time deleted(kStorageNoon);
  const zarn::Time later(kStorageNoon + 10 * kStorageSecond);
  for (const char* name : {"plain", "replaceable", "emptied", "recent"}) {
    ASSERT_TRUE(files->Create(MakeFile("s", name, "h")));
  }
  ASSERT_TRUE(files->MarkForReplacingRemoteVersion(FileSpecifier("s", "replaceable"), "keep"));
  ASSERT_TRUE(files->MarkForReplacingRemoteVersion(FileSpecifier("s", "emptied"), ""));
  for (const char* name : {"plain", "replaceable", "emptied"}) {
    ASSERT_TRUE(files->MarkDeletedRemotely(FileSpecifier("s", name), deleted));
  }
  ASSERT_TRUE(files->MarkDeletedRemotely(FileSpecifier("s", "recent"), later));
  EXPECT_FALSE(files->MarkDeletedRemotely(FileSpecifier("s", "missing"), later));
  ASSERT_TRUE(files->PruneDeletedEnties(later));
  EXPECT_EQ(RawFile(storage.path).Rows("SELECT name, replaceable_remote_version_hash FROM file_metadata ORDER BY name"),
            (std::vector<std::string>{"recent|NULL", "replaceable|keep"}))
      << "an emptied replaceable hash no longer keeps its row";
}

TEST(CloudStorageDatabaseTest, DamagedRowsAreInvisibleAndTheInstallationIdIsKept) {
  StorageFile storage;
  ASSERT_TRUE(storage.files->Create(MakeFile("s", "a", "h")));
  ASSERT_TRUE(RawFile(storage.path).Execute("UPDATE file_metadata SET last_modified_host_time = 'soon'"));
  FileMetadata untouched = MakeFile("mine", "m", "");
  EXPECT_FALSE(storage.files->FindFileMetadata(FileSpecifier("s", "a"), untouched));
  EXPECT_EQ(untouched.GetSpecifier().GetStorageName(), "mine");
  EXPECT_TRUE(storage.files->Delete(FileSpecifier("s", "a")));

  auto* metadata = storage.manager->GetDatabaseMetadataFacade();
  ASSERT_TRUE(metadata->UpdateInstallationID(18446744073709551615ull));
  EXPECT_EQ(metadata->GetInstallationID(), 18446744073709551615ull);
  ASSERT_TRUE(RawFile(storage.path).Execute("DELETE FROM database_metadata"));
  EXPECT_FALSE(metadata->GetInstallationID());
  EXPECT_TRUE(metadata->UpdateInstallationID(4));
  EXPECT_FALSE(metadata->GetInstallationID());
}

TEST(CloudStorageDatabaseTest, WritesOfOneTransactionAreKeptOnlyTogether) {
  StorageFile storage;
  EXPECT_TRUE(storage.files->RunInTransaction([&] {
    return storage.files->Create(MakeFile("saves", "a.sav", "1")) &&
           storage.files->Create(MakeFile("saves", "b.sav", "2"));
  }));
  // The second write fails (the row exists): the first is not kept either.
  EXPECT_FALSE(storage.files->RunInTransaction([&] {
    return storage.files->Create(MakeFile("saves", "c.sav", "3")) &&
           storage.files->Create(MakeFile("saves", "a.sav", "1"));
  }));
  common::FilesMetadata rows;
  ASSERT_TRUE(storage.files->FindAllByStorages({StorageMetadata("saves", zarn::Path("/saves"))}, rows));
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(row.GetSpecifier().GetFilePath());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.sav", "b.sav"}));
}

}  // namespace
}  // namespace tavrel::communication_service
