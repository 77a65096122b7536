// A synchronisation of 5,000 save files of 1-16 KiB that the cloud listing already holds: each
// is listed, hashed raw and in gzip form, and recorded in storage.db, nothing is transferred;
// the main loop is driven without sleeping.
// Against MD5 plus gzip (level default, window bits 31, memory level 9) of the same bytes in
// memory; run with `ctest -L bench`.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/service/storage/remote_file_operations.h"
#include "communication_service/service/storage/storage_client_logic.h"
#include "communication_service/service/storage/synchronization_steps.h"
#include "communication_service/service/tests/cloud_sync_fixture.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

constexpr int kSyncBenchFiles = 5000;
constexpr int kSyncBenchRounds = 2;

double ReferenceSeconds(const std::vector<std::string>& contents) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned char> out(1 << 18);
  for (const auto& bytes : contents) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    gz_header header{};
    header.os = 11;
    deflateSetHeader(&stream, &header);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    EVP_Digest(out.data(), stream.total_out, digest, &length, EVP_md5(), nullptr);
    deflateEnd(&stream);
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// The listing comes from the cloud-storage container of the shared test backend, which already
// holds every file in the version on disk; storage.db starts empty.
class CloudSaveSyncBenchmark : public testing::CloudSyncFixture {};

TEST_F(CloudSaveSyncBenchmark, ListedFilesAreHashedAndRecorded) {
  // Information and above, as the service logs by default.
  const auto quiet = std::make_shared<zarn::testing::RecordingLoggerRoot>(zarn::LogLevel::INFO);
  std::mt19937 random(7);
  std::vector<std::string> contents;
  std::uint64_t totalBytes = 0;
  for (int index = 0; index < kSyncBenchFiles; ++index) {
    std::string bytes(1024 + random() % (15 * 1024 + 1), '\0');
    // Half random, half repeated text: save data compresses somewhat.
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = at % 2 ? char(random()) : char('a' + at % 7);
    const std::string path = "slot" + std::to_string(index % 50) + "/file" + std::to_string(index) + ".sav";
    WriteSave(path, bytes);
    cloud->put("saves/" + path, bytes);
    totalBytes += bytes.size();
    contents.push_back(std::move(bytes));
  }
  const auto remote = common::CloudStorageCompressingClient::Create(
      quiet, &scheduler, registry,
      common::CloudStorageRemoteClient::Create(
          quiet, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
          std::make_shared<common::StaticUserIdentityProvider>(common::UserID(testing::kCloudUser)),
          testing::kCloudGame, zarn::ApplicationInfo("Svc", "2.0", {}), true, 10000));
  const SynchronizationOptions options(SynchronizationOptions::FAIL_ON_CONFLICT, true, true, false, true, false, false);

  double best = 1e9;
  double reference = 1e9;
  for (int round = 0; round < kSyncBenchRounds; ++round) {
    const fs::path databasePath = root.path() / ("storage" + std::to_string(round) + ".db");
    zarn::db::DatabaseFactory opener(quiet, db::CloudStorageDatabaseScriptsProvider::GetInstance());
    auto factory = std::make_shared<db::CloudStorageDataManagerFactory>(
        quiet, opener.GetDatabase(zarn::Path(databasePath.string())));
    auto dataManager = factory->GetFileMetadataDataManager();
    ICloudStorageMetadataDatabase* database = dataManager->GetFileMetadataFacade();
    auto local = std::make_shared<MultiNamespaceCloudStorageLocalFileSystemClient>(quiet, Storages());
    SynchronizationDataContext context(Storages(), options, zarn::TimeProvider::GetInstance().GetTime());

    // The steps of one online synchronisation, as the storage client queues them.
    zarn::DataProcessingOperationQueue<zarn::IDataProcessingOperation> sync(1);
    sync.Add(std::make_shared<DownloadRemoteFilesMetadataOperation>(quiet, &context, remote));
    sync.Add(std::make_shared<RemoveDontSyncMarkedFilesOperation>(quiet, &context, database));
    sync.Add(std::make_shared<GetLocalMetadataOperation>(quiet, &context, local, database));
    sync.Add(std::make_shared<HashCalculationOperations>(quiet, &context, local));
    sync.Add(std::make_shared<ApplyLogicAndExecuteLocalActionsOperation>(quiet, &context, local, database));
    std::uint32_t progressCalls = 0;
    sync.Add(std::make_shared<RemoteFileOperations>(quiet, &context, remote, local, database,
                                                    [&](std::uint32_t, std::uint32_t) { ++progressCalls; }));
    sync.Add(std::make_shared<SetNamespaceLastModifiedHostTimeOperation>(
        quiet, context.namespaceLastModifiedHostTimeMap, remote));
    backend.clearRequests();

    // The main loop without its pause between passes.
    const auto start = std::chrono::steady_clock::now();
    while (!sync.IsFinished() && std::chrono::steady_clock::now() - start < std::chrono::seconds(300)) {
      manager.ProcessData();
      sync.ProcessData();
    }
    ASSERT_TRUE(sync.IsFinished());
    const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();

    ASSERT_FALSE(sync.IsFailure());
    EXPECT_EQ(backend.requestCount(), 1u) << "one listing page, nothing transferred";
    EXPECT_EQ(progressCalls, 0u);
    common::FilesMetadata recorded;
    ASSERT_TRUE(database->FindAllByStorages(Storages(), recorded));
    ASSERT_EQ(static_cast<std::size_t>(kSyncBenchFiles), recorded.size());
    best = std::min(best, seconds);
    reference = std::min(reference, ReferenceSeconds(contents));
  }
  const double megabytes = static_cast<double>(totalBytes) / 1e6;
  std::cout << "cloud-save sync of " << kSyncBenchFiles << " listed files (" << megabytes << " MB, listing from the "
            << "test backend): " << best << " s, " << kSyncBenchFiles / best << " files/s, " << megabytes / best
            << " MB/s; MD5 + gzip of the same bytes in memory: " << megabytes / reference << " MB/s; ratio "
            << reference / best << std::endl;
}

}  // namespace
}  // namespace tavrel::communication_service
