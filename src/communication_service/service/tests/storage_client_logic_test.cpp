#include "communication_service/service/storage/storage_client_logic.h"

#include <gtest/gtest.h>

#include <optional>

#include "communication_service/service/application.h"
#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

using common::FileMetadata;
using common::FileSpecifier;
using Policy = SynchronizationOptions::PolicyType;

constexpr std::uint64_t kSyncDay = 86400ULL * 1000000;
constexpr std::uint64_t kSyncStored = 20000 * kSyncDay;
constexpr std::uint64_t kSyncListing = kSyncStored + 3 * kSyncDay;

struct Entry {
  Entry(std::string raw = "", std::string remote = "", std::uint64_t remoteTime = kSyncStored, std::uint64_t size = 10,
        std::string replaceable = "", bool marked = false)
      : raw(std::move(raw)),
        remote(std::move(remote)),
        remoteTime(remoteTime),
        size(size),
        replaceable(std::move(replaceable)),
        marked(marked) {}
  std::string raw;
  std::string remote;
  std::uint64_t remoteTime;
  std::uint64_t size;
  std::string replaceable;
  bool marked;
};

FileMetadata MakeMetadata(const std::string& path, const Entry& entry) {
  FileMetadata metadata(FileSpecifier("saves", path));
  metadata.SetRawDataHash(entry.raw);
  metadata.SetRemoteVersionHash(entry.remote);
  metadata.SetRemoteVersionTime(zarn::Time(entry.remoteTime));
  metadata.SetFileSize(entry.size);
  metadata.SetReplaceableRemoteVersionHash(entry.replaceable);
  metadata.SetMarkedForDeletion(entry.marked);
  return metadata;
}

// Pull, push and local deletion on; restoring off.
SynchronizationOptions Options(Policy policy = SynchronizationOptions::FAIL_ON_CONFLICT) {
  return SynchronizationOptions(policy, true, true, false, true, false, false);
}

class StorageDecisionTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::writeTextFile(configFolder.path() / "TavrelCommunicationService.json", R"({"content": {}})");
    ASSERT_TRUE(Application::GetMutableInstance().Initialize("1234", "secret", configFolder.string()));
  }
  void TearDown() override { Application::Clean(); }

  test_support::TemporaryFolder configFolder;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> logs = std::make_shared<zarn::testing::RecordingLoggerRoot>();
};

TEST_F(StorageDecisionTest, EveryScenarioPolicyAndModifier) {
  struct Case {
    Case(std::string name, std::optional<Entry> f, std::optional<Entry> d, std::optional<Entry> r,
         SynchronizationOptions options, std::string key, std::array<std::size_t, 6> actions, bool conflict = false)
        : name(std::move(name)),
          f(std::move(f)),
          d(std::move(d)),
          r(std::move(r)),
          options(options),
          key(std::move(key)),
          actions(actions),
          conflict(conflict) {}
    std::string name;
    std::optional<Entry> f, d, r;
    SynchronizationOptions options;
    std::string key;  // empty: nothing counted
    // downloads, uploads, local deletions, deferred deletions, clean-ups, restored entries
    std::array<std::size_t, 6> actions;
    bool conflict;
  };
  const Entry stored{"a", "ra"};
  const Entry newer{"", "rb", kSyncStored + 1};
  const Entry sameTime{"", "rb", kSyncStored};
  auto restoring = Options();
  restoring.restoringOfMissingFilesEnabled = true;
  auto noPull = Options();
  noPull.pullingEnabled = false;
  auto noPush = Options();
  noPush.pushingEnabled = false;
  auto keepLocal = Options();
  keepLocal.disableLocalDeletion = true;
  const std::vector<Case> cases{
      {"1 marked for deferred deletion", {}, stored, {}, Options(), "1", {0, 0, 0, 1, 0, 0}},
      {"1 already marked", {}, Entry{"a", "ra", kSyncStored, 10, "", true}, {}, Options(), "1", {0, 0, 0, 0, 0, 0}},
      {"1 restored", {}, stored, {}, restoring, "1", {1, 0, 0, 0, 1, 0}},
      {"1 stored resolution cleaned",
       {},
       Entry{"a", "", kSyncStored, 10, "rx"},
       {},
       Options(),
       "1, file already deleted on backend, cleaning up stored conflict resolution",
       {0, 0, 0, 0, 1, 0}},
      {"1 waiting for purge",
       {},
       Entry{"a", ""},
       {},
       Options(),
       "1, file already deleted on backend, waiting for purge database",
       {0, 0, 0, 0, 0, 0}},
      {"2", {}, stored, Entry{"", "ra", kSyncStored + 5}, Options(), "2", {0, 0, 0, 1, 0, 0}},
      {"3 not newer",
       {},
       stored,
       sameTime,
       Options(),
       "3 for file, but remote file not newer than local",
       {0, 0, 0, 0, 0, 0}},
      {"3 conflict", {}, stored, newer, Options(), "3, remote newer, conflict", {0, 0, 0, 0, 0, 0}, true},
      {"3 restore overrides",
       {},
       stored,
       newer,
       restoring,
       "3, remote newer, conflict overriden by restore missing modifier",
       {1, 0, 0, 0, 1, 0}},
      {"3 local",
       {},
       stored,
       newer,
       Options(SynchronizationOptions::PREFER_LOCAL),
       "3, remote newer, resolving conflict by deleting remote",
       {0, 0, 0, 1, 0, 0}},
      {"3 remote",
       {},
       stored,
       newer,
       Options(SynchronizationOptions::PREFER_REMOTE),
       "3, remote newer, resolving conflict by downloading remote",
       {1, 0, 0, 0, 0, 0}},
      {"3 skip",
       {},
       stored,
       newer,
       Options(SynchronizationOptions::SKIP_CONFLICTS),
       "3, remote newer, skipping conflict",
       {0, 0, 0, 0, 0, 0}},
      {"4", {}, {}, newer, Options(), "4", {1, 0, 0, 0, 0, 0}},
      {"4 not pulling", {}, {}, newer, noPull, "4", {0, 0, 0, 0, 0, 0}},
      {"4 not newer",
       {},
       Entry{"a", ""},
       sameTime,
       Options(),
       "4, but remote file not newer than previously deleted",
       {0, 0, 0, 0, 0, 0}},
      {"5 one day and more",
       stored,
       Entry{"a", "ra", kSyncListing - kSyncDay - 1},
       {},
       Options(),
       "5",
       {0, 0, 1, 0, 0, 0}},
      {"5 exactly one day",
       stored,
       Entry{"a", "ra", kSyncListing - kSyncDay},
       {},
       Options(),
       "5, but metadata file list is not newer than local",
       {0, 0, 0, 0, 0, 0}},
      {"5 local deletion disabled", stored, Entry{"a", "ra", 0}, {}, keepLocal, "5", {0, 0, 0, 0, 0, 0}},
      {"6 conflict", Entry{"b"}, stored, {}, Options(), "6, conflict", {0, 0, 0, 0, 0, 0}, true},
      {"6 local",
       Entry{"b"},
       stored,
       {},
       Options(SynchronizationOptions::PREFER_LOCAL),
       "6, resolving conflict by uploading local",
       {0, 1, 0, 0, 0, 0}},
      {"6 local not pushing",
       Entry{"b"},
       stored,
       {},
       SynchronizationOptions(SynchronizationOptions::PREFER_LOCAL, true, false, false, true, false, false),
       "6, resolving conflict by uploading local",
       {0, 0, 0, 0, 0, 0}},
      {"6 remote",
       Entry{"b"},
       stored,
       {},
       Options(SynchronizationOptions::PREFER_REMOTE),
       "6, resolving conflict by deleting local",
       {0, 0, 1, 0, 0, 0}},
      {"6 skip",
       Entry{"b"},
       stored,
       {},
       Options(SynchronizationOptions::SKIP_CONFLICTS),
       "6, skipping conflict",
       {0, 0, 0, 0, 0, 0}},
      {"7", stored, stored, stored, Options(), "7", {0, 0, 0, 0, 0, 0}},
      {"8", Entry{"b"}, stored, stored, Options(), "8", {0, 1, 0, 0, 0, 0}},
      {"8 not pushing still recorded", Entry{"b"}, stored, stored, noPush, "8", {0, 1, 0, 0, 0, 0}},
      {"9", stored, stored, newer, Options(), "9", {1, 0, 0, 0, 0, 0}},
      {"9 not newer",
       stored,
       stored,
       sameTime,
       Options(),
       "9, but remote file not newer than local",
       {0, 0, 0, 0, 0, 0}},
      {"10 conflict", Entry{"b"}, stored, newer, Options(), "10, conflict", {0, 0, 0, 0, 0, 0}, true},
      {"10 local",
       Entry{"b"},
       stored,
       newer,
       Options(SynchronizationOptions::PREFER_LOCAL),
       "10, resolving by uploading local",
       {0, 1, 0, 0, 0, 0}},
      {"10 remote",
       Entry{"b"},
       stored,
       newer,
       Options(SynchronizationOptions::PREFER_REMOTE),
       "10, resolving by downloading remote",
       {1, 0, 0, 0, 0, 0}},
      {"10 skip",
       Entry{"b"},
       stored,
       newer,
       Options(SynchronizationOptions::SKIP_CONFLICTS),
       "10, skipping conflict",
       {0, 0, 0, 0, 0, 0}},
      {"10 stored resolution",
       Entry{"b"},
       Entry{"a", "ra", kSyncStored, 10, "rb"},
       newer,
       Options(),
       "10, resolving by uploading local",
       {0, 1, 0, 0, 0, 0}},
      {"10 unknown policy", Entry{"b"}, stored, newer, Options(static_cast<Policy>(4)), "", {0, 0, 0, 0, 0, 0}},
      {"11", Entry{"b", "rb"}, {}, newer, Options(), "11", {0, 0, 0, 0, 0, 1}},
      {"12 conflict", Entry{"b", "rc"}, {}, newer, Options(), "12, conflict", {0, 0, 0, 0, 0, 0}, true},
      {"12 local",
       Entry{"b", "rc"},
       {},
       newer,
       Options(SynchronizationOptions::PREFER_LOCAL),
       "12, resolving by uploading local",
       {0, 1, 0, 0, 0, 0}},
      {"12 remote",
       Entry{"b", "rc"},
       {},
       newer,
       Options(SynchronizationOptions::PREFER_REMOTE),
       "12, resolving by downloading remote",
       {1, 0, 0, 0, 0, 0}},
      {"12 not newer",
       Entry{"b", "rc"},
       Entry{"a", ""},
       sameTime,
       Options(),
       "12, but remote file not newer than saved in database entry",
       {0, 0, 0, 0, 0, 0}},
      // Neither side names a remote version: that is no stored resolution.
      {"12 empty hashes are no resolution",
       Entry{"b", "rc"},
       Entry{"a", ""},
       Entry{"", "", kSyncStored + 1},
       Options(),
       "12, conflict",
       {0, 0, 0, 0, 0, 0},
       true},
      {"13", Entry{"b"}, {}, {}, Options(), "13", {0, 1, 0, 0, 0, 0}},
      {"13 not pushing", Entry{"b"}, {}, {}, noPush, "13", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StorageClientLogic logic(logs, zarn::Time(kSyncListing), c.options);
    std::optional<FileMetadata> f, d, r;
    if (c.f) f = MakeMetadata("slot.sav", *c.f);
    if (c.d) d = MakeMetadata("slot.sav", *c.d);
    if (c.r) r = MakeMetadata("slot.sav", *c.r);
    logic.CalculateAction(f ? &*f : nullptr, d ? &*d : nullptr, r ? &*r : nullptr);
    const std::map<std::string, std::uint64_t> expected =
        c.key.empty() ? std::map<std::string, std::uint64_t>{} : std::map<std::string, std::uint64_t>{{c.key, 1}};
    EXPECT_EQ(expected, logic.scenarioCounters);
    EXPECT_EQ(c.actions,
              (std::array<std::size_t, 6>{logic.downloadActions.size(), logic.uploadActions.size(),
                                          logic.deleteLocalActions.size(), logic.deferredDeletionActions.size(),
                                          logic.cleanUpActions.size(), logic.restoreDatabaseActions.size()}));
    EXPECT_EQ(c.conflict, logic.conflictDetected);
    EXPECT_EQ(!f && d && !d->GetRemoteVersionHash().empty(), logic.missingStorageNames.count("saves") == 1);
  }
}

TEST_F(StorageDecisionTest, ActionsCarryNewFileHashAndRequiredBytes) {
  StorageClientLogic logic(logs, zarn::Time(kSyncListing), Options(SynchronizationOptions::PREFER_LOCAL));
  const auto onlyLocal = MakeMetadata("new.sav", Entry{"b", "", 0, 300});
  logic.CalculateAction(&onlyLocal, nullptr, nullptr);
  const auto local = MakeMetadata("grow.sav", Entry{"b", "rc", 0, 300});
  const auto remote = MakeMetadata("grow.sav", Entry{"", "rb", kSyncStored, 120});
  logic.CalculateAction(&local, nullptr, &remote);
  const auto smaller = MakeMetadata("shrink.sav", Entry{"b", "", 0, 5});
  const auto stored = MakeMetadata("shrink.sav", Entry{"a", "ra"});
  const auto larger = MakeMetadata("shrink.sav", Entry{"", "ra", kSyncStored, 900});
  logic.CalculateAction(&smaller, &stored, &larger);
  ASSERT_EQ(3U, logic.uploadActions.size());
  EXPECT_TRUE(logic.uploadActions[0].newFile);
  EXPECT_EQ(300U, logic.uploadActions[0].requiredBytes);
  EXPECT_EQ("", logic.uploadActions[0].replaceableRemoteVersionHash);
  EXPECT_TRUE(logic.uploadActions[1].newFile);
  EXPECT_EQ(180U, logic.uploadActions[1].requiredBytes);
  EXPECT_EQ("rb", logic.uploadActions[1].replaceableRemoteVersionHash);
  EXPECT_FALSE(logic.uploadActions[2].newFile);
  EXPECT_EQ(0U, logic.uploadActions[2].requiredBytes);

  StorageClientLogic restoring(
      logs, zarn::Time(kSyncListing),
      SynchronizationOptions(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, true, true, false, false));
  const auto missing = MakeMetadata("gone.sav", Entry{"a", "ra"});
  restoring.CalculateAction(nullptr, &missing, nullptr);
  ASSERT_EQ(1U, restoring.downloadActions.size());
  EXPECT_TRUE(restoring.downloadActions[0].newFile);

  StorageClientLogic untracked(logs, zarn::Time(kSyncListing), Options());
  const auto same = MakeMetadata("same.sav", Entry{"b", "rb", 0});
  const auto listed = MakeMetadata("same.sav", Entry{"", "rb", kSyncStored + 7});
  untracked.CalculateAction(&same, nullptr, &listed);
  ASSERT_EQ(1U, untracked.restoreDatabaseActions.size());
  EXPECT_TRUE(untracked.restoreDatabaseActions[0].newFile);
  EXPECT_EQ(zarn::Time(kSyncStored + 7), untracked.restoreDatabaseActions[0].fileMetadata.GetRemoteVersionTime());
}

TEST_F(StorageDecisionTest, BlacklistedFilesAreCountedButNotTransferred) {
  StorageClientLogic logic(logs, zarn::Time(kSyncListing), Options());
  const auto local = MakeMetadata("bin/setup.EXE", Entry{"b"});
  const auto remote = MakeMetadata("Thumbs.db", Entry{"", "rb", kSyncStored});
  logic.CalculateAction(&local, nullptr, nullptr);
  logic.CalculateAction(nullptr, nullptr, &remote);
  EXPECT_EQ((std::map<std::string, std::uint64_t>{{"13", 1}, {"4", 1}}), logic.scenarioCounters);
  EXPECT_TRUE(logic.uploadActions.empty());
  EXPECT_TRUE(logic.downloadActions.empty());
  EXPECT_TRUE(logs->Logged("exclude file from uploading by filename pattern: filePath=saves/bin/setup.EXE"));
  EXPECT_TRUE(logs->Logged("exclude file from downloading by filename pattern: filePath=saves/Thumbs.db"));
}

TEST(SynchronizationOptionsTest, TextForm) {
  EXPECT_EQ(
      "SynchronizationOptions(policy='FAIL_ON_CONFLICT', pullingEnabled=0, pushingEnabled=0, "
      "restoringOfMissingFilesEnabled=1, useDatabaseEnabled=1, verifyData=0, disableLocalDeletion=1)",
      SynchronizationOptions().ToString());
  EXPECT_NE(std::string::npos, Options(SynchronizationOptions::SKIP_CONFLICTS).ToString().find("'SKIP_CONFLICTS'"));
  EXPECT_NE(std::string::npos, Options(static_cast<Policy>(9)).ToString().find("policy=(unknown)"));
}

// The applying step over a real "storage.db".
class ApplyDecisionsTest : public StorageDecisionTest {
protected:
  void SetUp() override {
    StorageDecisionTest::SetUp();
    zarn::db::DatabaseFactory opener(logs, db::CloudStorageDatabaseScriptsProvider::GetInstance());
    factory = std::make_shared<db::CloudStorageDataManagerFactory>(
        logs, opener.GetDatabase(zarn::Path((folder.path() / "storage.db").string())));
    manager = factory->GetFileMetadataDataManager();
    database = manager->GetFileMetadataFacade();
  }
  bool Stored(const std::string& path, FileMetadata& metadata) {
    return database->FindFileMetadata(FileSpecifier("saves", path), metadata);
  }
  std::unique_ptr<SynchronizationDataContext> Context(SynchronizationOptions options, std::uint64_t listing) {
    auto context = std::make_unique<SynchronizationDataContext>(
        std::vector<StorageMetadata>{StorageMetadata("saves", zarn::Path(folder.string()))}, options,
        zarn::Time(kSyncListing + 99));
    context->remoteListingTime = zarn::Time(listing);
    return context;
  }

  test_support::TemporaryFolder folder;
  std::shared_ptr<db::CloudStorageDataManagerFactory> factory;
  std::shared_ptr<db::CloudStorageDataManager> manager;
  ICloudStorageMetadataDatabase* database = nullptr;
};

TEST_F(ApplyDecisionsTest, DecisionsUpdateTheDatabaseAndFillTheActions) {
  ASSERT_TRUE(database->Create(MakeMetadata("deleted.sav", Entry{"a", "ra"})));
  ASSERT_TRUE(database->Create(MakeMetadata("resolution.sav", Entry{"a", "", kSyncStored, 10, "rx"})));
  auto context = Context(Options(), kSyncListing);
  context->remoteFiles.push_back(MakeMetadata("deleted.sav", Entry{"", "ra"}));
  context->remoteFiles.push_back(MakeMetadata("fresh.sav", Entry{"", "rf", kSyncStored}));
  context->remoteFiles.push_back(MakeMetadata("known.sav", Entry{"", "rk", kSyncStored + 3000000}));
  context->localFiles.push_back(MakeMetadata("known.sav", Entry{"k", "rk"}));
  context->localFiles.push_back(MakeMetadata("mine.sav", Entry{"m", "", 0, 40}));
  context->localFiles.GetStorageNameTimes()["saves"] = zarn::Time(5);
  ASSERT_TRUE(database->FindAllByStorages(context->storages, context->databaseFiles));

  ApplyLogicAndExecuteLocalActionsOperation step(logs, context.get(), nullptr, database);
  step.ProcessData();
  ASSERT_TRUE(step.IsFinished());
  ASSERT_FALSE(step.IsFailure());
  EXPECT_TRUE(
      logs->Logged("scenarios report: {{1, file already deleted on backend, cleaning up stored conflict "
                   "resolution=1},{11=1},{13=1},{2=1},{4=1}}"));
  FileMetadata row;
  ASSERT_TRUE(Stored("deleted.sav", row));
  EXPECT_TRUE(row.IsMarkedForDeletion());
  EXPECT_FALSE(Stored("resolution.sav", row));
  ASSERT_TRUE(Stored("known.sav", row));
  EXPECT_EQ(zarn::Time(kSyncStored + 3000000), row.GetRemoteVersionTime());
  ASSERT_EQ(1U, context->downloadActions.size());
  EXPECT_EQ("saves/fresh.sav", context->downloadActions[0].fileMetadata.GetSpecifier().ToString());
  ASSERT_EQ(1U, context->uploadActions.size());
  EXPECT_EQ("saves/mine.sav", context->uploadActions[0].fileMetadata.GetSpecifier().ToString());
  EXPECT_EQ(zarn::Time(kSyncListing + 99), context->localNamespaceTimes.at("saves"));

  step.Abort();
  EXPECT_FALSE(step.IsFailure());
}

TEST_F(ApplyDecisionsTest, AConflictOrAnEarlyListingStopsEveryTransfer) {
  ASSERT_TRUE(database->Create(MakeMetadata("both.sav", Entry{"a", "ra"})));
  auto context = Context(Options(), kSyncListing);
  context->remoteFiles.push_back(MakeMetadata("both.sav", Entry{"", "rb", kSyncStored + 1}));
  context->remoteFiles.push_back(MakeMetadata("fresh.sav", Entry{"", "rf"}));
  context->localFiles.push_back(MakeMetadata("both.sav", Entry{"b"}));
  context->localFiles.push_back(MakeMetadata("mine.sav", Entry{"m"}));
  ASSERT_TRUE(database->FindAllByStorages(context->storages, context->databaseFiles));
  ApplyLogicAndExecuteLocalActionsOperation conflicted(logs, context.get(), nullptr, database);
  conflicted.ProcessData();
  EXPECT_TRUE(conflicted.IsFailure());
  EXPECT_EQ(zarn::FailureReason::CONFLICT, conflicted.GetFailureReason());
  EXPECT_TRUE(logs->Logged("scenarios report: {{10, conflict=1},{13=1},{4=1}}"));
  EXPECT_TRUE(context->downloadActions.empty());
  EXPECT_TRUE(context->uploadActions.empty());

  // Within the first day after the epoch there is no pruning limit.
  ASSERT_TRUE(database->Create(MakeMetadata("gone.sav", Entry{"a", "ra", 0})));
  auto early = Context(Options(), kSyncDay - 1);
  early->remoteFiles.push_back(MakeMetadata("fresh.sav", Entry{"", "rf", 1}));
  early->localFiles.push_back(MakeMetadata("mine.sav", Entry{"m"}));
  ApplyLogicAndExecuteLocalActionsOperation tooEarly(logs, early.get(), nullptr, database);
  tooEarly.ProcessData();
  EXPECT_TRUE(tooEarly.IsFinished());
  EXPECT_TRUE(tooEarly.IsFailure());
  EXPECT_EQ(zarn::FailureReason::GENERAL_FAILURE, tooEarly.GetFailureReason());
  EXPECT_TRUE(early->downloadActions.empty());
  EXPECT_TRUE(early->uploadActions.empty());

  auto aborted = Context(Options(), kSyncListing);
  ApplyLogicAndExecuteLocalActionsOperation abortedStep(logs, aborted.get(), nullptr, database);
  abortedStep.Abort();
  EXPECT_TRUE(abortedStep.IsFinished());
  EXPECT_EQ(zarn::FailureReason::ABORTED, abortedStep.GetFailureReason());
  abortedStep.ProcessData();
  EXPECT_FALSE(logs->Logged("scenarios report: {}"));
}

}  // namespace
}  // namespace tavrel::communication_service
