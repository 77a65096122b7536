#include "communication_service/service/storage/remote_file_operations.h"

#include <gtest/gtest.h>

#include "communication_service/service/tests/cloud_sync_fixture.h"
#include "communication_service/zarn_utils/encoding/zarn_hex.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using common::FileMetadata;
using common::FileSpecifier;
using test_support::CannedResponse;

constexpr std::uint64_t kSecond = 1000000;

class RemoteFileOperationsTest : public testing::CloudSyncDatabaseFixture {
protected:
  // The cloud listing as the synchronisation's first step reads it.
  void List() {
    auto listing = std::make_shared<DownloadRemoteFilesMetadataOperation>(logs, &context, Remote());
    ASSERT_TRUE(Run(*listing));
    ASSERT_FALSE(listing->IsFailure());
  }
  StorageActionData LocalAction(const std::string& path, bool newFile = true) {
    FileMetadata metadata;
    EXPECT_TRUE(local->GetFileMetadata(FileSpecifier("saves", path), metadata, false));
    return {metadata, newFile, {}, metadata.GetFileSize()};
  }
  StorageActionData ListedAction(const std::string& path) {
    const auto found = context.remoteFiles.find(FileSpecifier("saves", path));
    EXPECT_NE(found, context.remoteFiles.end());
    return {*found, true, {}, 0};
  }
  std::shared_ptr<RemoteFileOperations> Transfers() {
    return std::make_shared<RemoteFileOperations>(
        logs, &context, Remote(), local, database, [this](std::uint32_t done, std::uint32_t total) {
          progress.push_back(std::to_string(done) + "/" + std::to_string(total));
        });
  }
  bool Known(const std::string& path) {
    FileMetadata row;
    return database->FindFileMetadata(FileSpecifier("saves", path), row);
  }

  SynchronizationDataContext context{
      Storages(),
      SynchronizationOptions(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, false, true, false, false),
      zarn::TimeProvider::GetInstance().GetTime()};
  std::vector<std::string> progress;
};

TEST_F(RemoteFileOperationsTest, DownloadsUploadsAndDueDeletionsLandOnDiskCloudAndDatabase) {
  cloud->put("saves/remote.sav", "from the cloud", 1690000000);
  cloud->put("saves/gone.sav", "deleted here two days ago");
  WriteSave("local.sav", "mine", 1700000500);
  List();
  FileMetadata gone(FileSpecifier("saves", "gone.sav"));
  gone.SetRawDataHash("r");
  ASSERT_TRUE(database->Create(gone));
  ASSERT_TRUE(database->MarkForDeferredDeletion(
      gone.GetSpecifier(), zarn::Time(context.remoteListingTime.GetMicroseconds() - 2 * 86400 * kSecond)));
  context.downloadActions = {ListedAction("remote.sav")};
  context.uploadActions = {LocalAction("local.sav")};

  auto transfers = Transfers();
  ASSERT_TRUE(Run(*transfers));

  EXPECT_FALSE(transfers->IsFailure());
  EXPECT_EQ(test_support::readTextFile(Saves() / "remote.sav"), "from the cloud");
  EXPECT_EQ(fs::last_write_time(Saves() / "remote.sav"),
            fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(1690000000)));
  EXPECT_EQ(cloud->plain("saves/local.sav").value_or(""), "mine");
  EXPECT_TRUE(cloud->object("saves/local.sav")->gzip);
  EXPECT_FALSE(cloud->object("saves/gone.sav"));
  EXPECT_TRUE(Known("remote.sav"));
  EXPECT_TRUE(Known("local.sav"));
  EXPECT_EQ(progress, (std::vector<std::string>{"0/3", "1/3", "2/3"}));
  EXPECT_EQ(context.namespaceLastModifiedHostTimeMap.at("saves").GetMicroseconds(),
            context.synchronizationTime.GetMicroseconds());

  auto times = std::make_shared<SetNamespaceLastModifiedHostTimeOperation>(
      logs, context.namespaceLastModifiedHostTimeMap, Remote());
  ASSERT_TRUE(Run(*times));
  EXPECT_FALSE(times->IsFailure());
  EXPECT_EQ(cloud->metadata().count("x-container-meta-locallastmodified-" + zarn::ZarnHex::Hex("saves", 5)), 1u);
}

TEST_F(RemoteFileOperationsTest, ALocalFileIsDeletedOnlyWhenTheBackendConfirmsItHasNone) {
  WriteSave("lost.sav", "the cloud lost it");
  WriteSave("kept.sav", "the cloud still has it");
  cloud->put("saves/kept.sav", "the cloud still has it");
  for (const auto& path : {"lost.sav", "kept.sav"}) {
    const auto action = LocalAction(path);
    ASSERT_TRUE(database->Create(action.fileMetadata));
    context.deleteLocalActions.push_back(action);
  }
  // A row whose path leads out of the folder through a link: the file there is never touched
  // and the row stays.
  fs::create_directories(root.path() / "elsewhere");
  test_support::writeTextFile(root.path() / "elsewhere/lost.sav", "not ours");
  fs::create_directory_symlink(root.path() / "elsewhere", Saves() / "outside");
  FileMetadata escaping(FileSpecifier("saves", "outside/lost.sav"));
  escaping.SetRawDataHash("r");
  ASSERT_TRUE(database->Create(escaping));
  context.deleteLocalActions.push_back({escaping, false, {}, 0});
  List();

  auto transfers = Transfers();
  ASSERT_TRUE(Run(*transfers));

  EXPECT_TRUE(transfers->IsFailure());
  EXPECT_EQ(transfers->GetFailureReason(), zarn::FailureReason::GENERAL_FAILURE);
  EXPECT_EQ(test_support::readTextFile(root.path() / "elsewhere/lost.sav"), "not ours");
  EXPECT_TRUE(Known("outside/lost.sav"));
  EXPECT_FALSE(fs::exists(Saves() / "lost.sav"));
  EXPECT_FALSE(Known("lost.sav"));
  EXPECT_TRUE(fs::exists(Saves() / "kept.sav"));
  EXPECT_TRUE(Known("kept.sav"));
  const auto checks = backend.requests(std::string(testing::kCloudContainer) + "/saves/lost.sav");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].method, "HEAD");
  EXPECT_NE(checks[0].query.find("commsrv_context=deletion"), std::string::npos);
}

TEST_F(RemoteFileOperationsTest, UploadsBeyondTheFreeQuotaAreCutNewestFirstAndDeferredDeletionsFallDue) {
  WriteSave("big.sav", std::string(60, 'b'), 1700000300);
  WriteSave("middle.sav", std::string(50, 'm'), 1700000200);
  WriteSave("small.sav", std::string(10, 's'), 1700000100);
  cloud->put("saves/old.sav", "deleted an hour ago");
  List();
  context.containerInfo.SetQuotaAndUsage(100, 0);
  FileMetadata old(FileSpecifier("saves", "old.sav"));
  old.SetRawDataHash("r");
  ASSERT_TRUE(database->Create(old));
  ASSERT_TRUE(database->MarkForDeferredDeletion(
      old.GetSpecifier(), zarn::Time(context.remoteListingTime.GetMicroseconds() - 3600 * kSecond)));
  context.uploadActions = {LocalAction("small.sav"), LocalAction("big.sav"), LocalAction("middle.sav")};

  auto transfers = Transfers();
  ASSERT_TRUE(Run(*transfers));

  EXPECT_EQ(transfers->GetFailureReason(), zarn::FailureReason::QUOTA_EXCEEDED);
  EXPECT_TRUE(cloud->object("saves/big.sav"));
  EXPECT_FALSE(cloud->object("saves/middle.sav"));
  EXPECT_FALSE(cloud->object("saves/small.sav"));
  EXPECT_FALSE(cloud->object("saves/old.sav"));
  ASSERT_TRUE(context.quotaExceededDetails);
  EXPECT_EQ(context.quotaExceededDetails->ToString(),
            "QuotaExceededDetails(quotaBytes=100, quotaUsedBytes=0, requiredBytes=120, requiredUploads=3)");
  EXPECT_TRUE(logs->Logged("uploading 1 of 3 total files, 60 of 120 total bytes"));
}

TEST_F(RemoteFileOperationsTest, AnAbortEndsTransfersInFlightWithReasonAborted) {
  cloud->put("saves/slow.sav", "slow");
  List();
  backend.route("GET", std::string(testing::kCloudContainer) + "/saves/slow.sav",
                CannedResponse{.delay = std::chrono::seconds(30)});
  context.downloadActions = {ListedAction("slow.sav")};
  backend.clearRequests();
  auto transfers = Transfers();
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] {
    transfers->ProcessData();
    return backend.requestCount() > 0;
  }));

  transfers->Abort();
  ASSERT_TRUE(Run(*transfers, std::chrono::seconds(10)));

  EXPECT_EQ(transfers->GetFailureReason(), zarn::FailureReason::ABORTED);
  EXPECT_FALSE(fs::exists(Saves() / "slow.sav"));
  EXPECT_FALSE(Known("slow.sav"));
}

TEST_F(RemoteFileOperationsTest, AListingTimeWithinTheFirstDayFailsBeforeAnyTransfer) {
  WriteSave("local.sav", "mine");
  context.uploadActions = {LocalAction("local.sav")};
  context.remoteListingTime = zarn::Time(1000 * kSecond);

  auto transfers = Transfers();
  ASSERT_TRUE(Run(*transfers));

  EXPECT_EQ(transfers->GetFailureReason(), zarn::FailureReason::GENERAL_FAILURE);
  EXPECT_EQ(backend.requestCount(), 0u);
  EXPECT_TRUE(progress.empty());
}

TEST_F(RemoteFileOperationsTest, TheListingPagesThroughTheContainerAndAFailureOnlyMarksTheContext) {
  for (const auto& name : {"saves/a.sav", "saves/b.sav", "saves/c.sav", "other/d.sav"}) cloud->put(name, name);
  cloud->setQuota(5000);
  List();
  EXPECT_EQ(context.remoteFiles.size(), 3u);
  EXPECT_EQ(context.containerInfo.GetQuotaBytes(), 5000u);
  EXPECT_GT(context.remoteListingTime.GetMicroseconds(), 1600000000 * kSecond);
  EXPECT_FALSE(context.remoteFailed);

  backend.route("GET", testing::kCloudContainer, CannedResponse{.status = 503});
  auto listing = std::make_shared<DownloadRemoteFilesMetadataOperation>(logs, &context, Remote());
  ASSERT_TRUE(Run(*listing));
  EXPECT_FALSE(listing->IsFailure());
  EXPECT_TRUE(context.remoteFailed);
  EXPECT_EQ(context.remoteFailureReason, zarn::FailureReason::GENERAL_FAILURE);
}

}  // namespace
}  // namespace tavrel::communication_service
