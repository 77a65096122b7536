#include "communication_service/service/storage/synchronization_steps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using common::FileMetadata;
using common::FileSpecifier;

class SynchronizationStepsTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Saves());
    zarn::db::DatabaseFactory opener(logs, db::CloudStorageDatabaseScriptsProvider::GetInstance());
    factory = std::make_shared<db::CloudStorageDataManagerFactory>(
        logs, opener.GetDatabase(zarn::Path((root.path() / "storage.db").string())));
    manager = factory->GetFileMetadataDataManager();
    database = manager->GetFileMetadataFacade();
    local = std::make_shared<MultiNamespaceCloudStorageLocalFileSystemClient>(logs, context.storages);
  }
  fs::path Saves() const { return root.path() / "saves"; }
  FileMetadata Row(const std::string& path, const std::string& raw, const std::string& remote) {
    FileMetadata row(FileSpecifier("saves", path));
    row.SetRawDataHash(raw);
    row.SetRemoteVersionHash(remote);
    row.SetRemoteVersionTime(zarn::Time(1700000000ULL * 1000000));
    return row;
  }
  // Lists disk and database as the synchronisation does before hashing.
  void List() {
    GetLocalMetadataOperation listing(logs, &context, local, database);
    listing.ProcessData();
    ASSERT_TRUE(listing.IsFinished());
    ASSERT_FALSE(listing.IsFailure());
  }

  test_support::TemporaryFolder root;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> logs = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  SynchronizationDataContext context{{StorageMetadata("saves", zarn::Path((root.path() / "saves").string()))},
                                     SynchronizationOptions(),
                                     zarn::Time(5)};
  std::shared_ptr<db::CloudStorageDataManagerFactory> factory;
  std::shared_ptr<db::CloudStorageDataManager> manager;
  ICloudStorageMetadataDatabase* database = nullptr;
  std::shared_ptr<MultiNamespaceCloudStorageLocalFileSystemClient> local;
};

TEST_F(SynchronizationStepsTest, MarkedRemoteFilesAndAJustCreatedContainerForgetTheirRows) {
  ASSERT_TRUE(database->Create(Row("skip.sav", "a", "ra")));
  ASSERT_TRUE(database->Create(Row("keep.sav", "b", "rb")));
  context.remoteFiles.push_back(Row("skip.sav", "", DONT_SYNC_REMOTE_HASH));
  context.remoteFiles.push_back(Row("keep.sav", "", "rb"));
  RemoveDontSyncMarkedFilesOperation removal(logs, &context, database);
  removal.ProcessData();
  EXPECT_TRUE(removal.IsFinished());
  EXPECT_FALSE(removal.IsFailure());
  ASSERT_EQ(1U, context.remoteFiles.size());
  EXPECT_EQ("saves/keep.sav", context.remoteFiles[0].GetSpecifier().ToString());
  FileMetadata row;
  EXPECT_FALSE(database->FindFileMetadata(FileSpecifier("saves", "skip.sav"), row));

  test_support::writeTextFile(Saves() / "disk.sav", "d");
  List();
  EXPECT_EQ(1U, context.databaseFiles.size());
  EXPECT_EQ(1U, context.localFiles.size());

  SynchronizationDataContext fresh(context.storages, SynchronizationOptions(), zarn::Time(5));
  fresh.containerInfo.SetJustCreated(true);
  GetLocalMetadataOperation cleared(logs, &fresh, local, database);
  cleared.ProcessData();
  EXPECT_FALSE(cleared.IsFailure());
  EXPECT_TRUE(fresh.databaseFiles.empty());
  EXPECT_FALSE(database->FindFileMetadata(FileSpecifier("saves", "keep.sav"), row));

  fs::remove_all(Saves());
  GetLocalMetadataOperation unreadable(logs, &fresh, local, database);
  unreadable.ProcessData();
  EXPECT_TRUE(unreadable.IsFailure());
  EXPECT_TRUE(logs->Logged("Failed to read files metadata from filesystem"));
}

TEST_F(SynchronizationStepsTest, OnlyChangedFilesAreHashedAndUnhashedOnesDropped) {
  test_support::writeTextFile(Saves() / "same.sav", "same");
  test_support::writeTextFile(Saves() / "changed.sav", "changed");
  test_support::writeTextFile(Saves() / "remote.sav", "remote");
  List();
  ASSERT_EQ(3U, context.localFiles.size());
  for (const auto& file : context.localFiles) {
    FileMetadata row = Row(file.GetSpecifier().GetFilePath(), "stored", "rs");
    row.SetLastModifiedHostTime(file.GetLastModifiedHostTime());
    if (file.GetSpecifier().GetFilePath() == "changed.sav") {
      row.SetLastModifiedHostTime(zarn::Time(1));
    }
    if (file.GetSpecifier().GetFilePath() == "remote.sav") {
      row.SetRawDataHash("");
      context.remoteFiles.push_back(row);
    } else {
      context.databaseFiles.push_back(row);
    }
  }
  HashCalculationOperations hashing(logs, &context, local);
  for (int guard = 0; guard < 20 && !hashing.IsFinished(); ++guard) hashing.ProcessData();
  ASSERT_TRUE(hashing.IsFinished());
  EXPECT_FALSE(hashing.IsFailure());
  std::map<std::string, std::pair<std::string, std::string>> hashes;
  for (const auto& file : context.localFiles) {
    hashes[file.GetSpecifier().GetFilePath()] = {file.GetRawDataHash(), file.GetRemoteVersionHash()};
  }
  EXPECT_EQ(std::make_pair(std::string("stored"), std::string()), hashes.at("same.sav"));
  EXPECT_NE("stored", hashes.at("changed.sav").first);
  EXPECT_EQ("", hashes.at("changed.sav").second);
  EXPECT_EQ(32U, hashes.at("remote.sav").second.size());

  // With verification every file is read again; one that vanished stops the hashing.
  SynchronizationDataContext verify(
      context.storages,
      SynchronizationOptions(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, true, true, true, true),
      zarn::Time(5));
  for (const char* path : {"same.sav", "vanished.sav", "changed.sav"}) {
    FileMetadata listed = Row(path, "", "");
    const auto found = context.localFiles.find(listed.GetSpecifier());
    if (found != context.localFiles.end()) listed.SetLastModifiedHostTime(found->GetLastModifiedHostTime());
    verify.localFiles.push_back(listed);
  }
  verify.databaseFiles = context.databaseFiles;
  HashCalculationOperations verifying(logs, &verify, local);
  for (int guard = 0; guard < 20 && !verifying.IsFinished(); ++guard) verifying.ProcessData();
  EXPECT_TRUE(verifying.IsFailure());
  EXPECT_EQ(zarn::FailureReason::GENERAL_FAILURE, verifying.GetFailureReason());
  ASSERT_EQ(1U, verify.localFiles.size());
  EXPECT_NE("stored", verify.localFiles[0].GetRawDataHash());
}

TEST_F(SynchronizationStepsTest, OfflineStepMarksMissingFilesAndKeepsTheListingsReason) {
  ASSERT_TRUE(database->Create(Row("gone.sav", "a", "ra")));
  ASSERT_TRUE(database->Create(Row("here.sav", "b", "rb")));
  test_support::writeTextFile(Saves() / "here.sav", "b");
  context.options =
      SynchronizationOptions(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, false, true, false, true);
  context.remoteFailed = true;
  context.remoteFailureReason = zarn::FailureReason::NOT_FOUND;
  List();
  const auto before = zarn::TimeProvider::GetInstance().GetTime();
  DeleteLocalFilesOfflineOperation offline(logs, &context, database);
  offline.ProcessData();
  EXPECT_TRUE(offline.IsFinished());
  EXPECT_TRUE(offline.IsFailure());
  EXPECT_EQ(zarn::FailureReason::NOT_FOUND, offline.GetFailureReason());
  FileMetadata row;
  ASSERT_TRUE(database->FindFileMetadata(FileSpecifier("saves", "gone.sav"), row));
  EXPECT_TRUE(row.IsMarkedForDeletion());
  common::FilesMetadata due;
  ASSERT_TRUE(database->FindMarkedForDeferredDeletion(due, zarn::Time(before.GetMicroseconds() + 3600ULL * 1000000)));
  EXPECT_EQ(1U, due.size());
  ASSERT_TRUE(database->FindFileMetadata(FileSpecifier("saves", "here.sav"), row));
  EXPECT_FALSE(row.IsMarkedForDeletion());

  context.options.restoringOfMissingFilesEnabled = true;
  ASSERT_TRUE(database->Create(Row("gone2.sav", "c", "rc")));
  context.databaseFiles.push_back(Row("gone2.sav", "c", "rc"));
  DeleteLocalFilesOfflineOperation restoring(logs, &context, database);
  restoring.Abort();
  EXPECT_FALSE(restoring.IsFinished());
  restoring.ProcessData();
  EXPECT_EQ(zarn::FailureReason::NOT_FOUND, restoring.GetFailureReason());
  ASSERT_TRUE(database->FindFileMetadata(FileSpecifier("saves", "gone2.sav"), row));
  EXPECT_FALSE(row.IsMarkedForDeletion());
}

}  // namespace
}  // namespace tavrel::communication_service
