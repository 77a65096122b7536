// A synchronisation of 5,000 save files of 1-16 KiB that the cloud listing already holds: each
// is listed, hashed raw and in gzip form, and recorded in storage.db, nothing is transferred.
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
#include "communication_service/service/storage/storage_client_logic.h"
#include "communication_service/service/storage/synchronization_steps.h"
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

TEST(CloudSaveSyncBenchmark, ListedFilesAreHashedAndRecorded) {
  test_support::TemporaryFolder root;
  const fs::path saves = root.path() / "saves";
  auto logs = std::make_shared<zarn::FakeLoggerRoot>();
  const std::vector<StorageMetadata> storages{StorageMetadata("saves", zarn::Path(saves.string()))};
  std::mt19937 random(7);
  std::vector<std::string> contents;
  std::uint64_t totalBytes = 0;
  for (int index = 0; index < kSyncBenchFiles; ++index) {
    std::string bytes(1024 + random() % (15 * 1024 + 1), '\0');
    // Half random, half repeated text: save data compresses somewhat.
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = at % 2 ? char(random()) : char('a' + at % 7);
    const fs::path file = saves / ("slot" + std::to_string(index % 50)) / ("file" + std::to_string(index) + ".sav");
    fs::create_directories(file.parent_path());
    test_support::writeTextFile(file, bytes);
    totalBytes += bytes.size();
    contents.push_back(std::move(bytes));
  }
  // What the cloud listing holds: the same versions.
  auto local = std::make_shared<MultiNamespaceCloudStorageLocalFileSystemClient>(logs, storages);
  common::FilesMetadata listing;
  ASSERT_TRUE(local->GetFilesMetadata(listing));
  for (auto& file : listing) {
    std::string raw, remote;
    ASSERT_TRUE(local->CalculateHashes(file.GetSpecifier(), true, raw, remote));
    file.SetRemoteVersionHash(remote);
    file.SetRemoteVersionTime(zarn::Time(1700000000ULL * 1000000));
  }

  double best = 1e9;
  double bestHashing = 1e9;
  double reference = 1e9;
  for (int round = 0; round < kSyncBenchRounds; ++round) {
    const fs::path databasePath = root.path() / ("storage" + std::to_string(round) + ".db");
    zarn::db::DatabaseFactory opener(logs, db::CloudStorageDatabaseScriptsProvider::GetInstance());
    auto factory = std::make_shared<db::CloudStorageDataManagerFactory>(
        logs, opener.GetDatabase(zarn::Path(databasePath.string())));
    auto manager = factory->GetFileMetadataDataManager();
    ICloudStorageMetadataDatabase* database = manager->GetFileMetadataFacade();
    SynchronizationDataContext context(storages, SynchronizationOptions(), zarn::Time(1700000000ULL * 1000000));

    const auto start = std::chrono::steady_clock::now();
    context.remoteFiles = listing;
    context.remoteListingTime = zarn::Time(1700000100ULL * 1000000);
    GetLocalMetadataOperation listingStep(logs, &context, local, database);
    listingStep.ProcessData();
    HashCalculationOperations hashing(logs, &context, local);
    while (!hashing.IsFinished()) hashing.ProcessData();
    const double hashed = Seconds(std::chrono::steady_clock::now() - start).count();
    ApplyLogicAndExecuteLocalActionsOperation deciding(logs, &context, local, database);
    deciding.ProcessData();
    const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();

    ASSERT_FALSE(listingStep.IsFailure());
    ASSERT_FALSE(hashing.IsFailure());
    ASSERT_FALSE(deciding.IsFailure());
    EXPECT_TRUE(context.downloadActions.empty());
    EXPECT_TRUE(context.uploadActions.empty());
    common::FilesMetadata recorded;
    ASSERT_TRUE(database->FindAllByStorages(storages, recorded));
    ASSERT_EQ(static_cast<std::size_t>(kSyncBenchFiles), recorded.size());
    best = std::min(best, seconds);
    bestHashing = std::min(bestHashing, hashed);
    reference = std::min(reference, ReferenceSeconds(contents));
  }
  const double megabytes = static_cast<double>(totalBytes) / 1e6;
  std::cout << "cloud-save sync of " << kSyncBenchFiles << " listed files (" << megabytes << " MB): " << best << " s, "
            << kSyncBenchFiles / best << " files/s, " << megabytes / best << " MB/s (listing and hashing "
            << bestHashing << " s: " << megabytes / bestHashing << " MB/s); MD5 + gzip of the "
            << "same bytes in memory: " << megabytes / reference << " MB/s; ratio " << reference / best
            << " (hashing alone " << reference / bestHashing << ")" << std::endl;
}

}  // namespace
}  // namespace tavrel::communication_service
