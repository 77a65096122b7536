#pragma once
// The common ground of the cloud-save tests that reach the cloud: a main loop with a threaded
// HTTP client, the shared local test backend serving one cloud-storage container, the remote
// client wrapped in the compressing client as synchronisations use it, a real storage.db and a
// save folder in the test's temporary root.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/tavrel_common/cloud_storage_compressing_client.h"
#include "communication_service/tavrel_common/cloud_storage_remote_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service::testing {

constexpr std::uint64_t kCloudUser = (std::uint64_t{2} << 56) | 5678;
constexpr const char* kCloudGame = "1234";
constexpr const char* kCloudContainer = "/v1/5678/1234";

class CloudSyncFixture : public ::testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directories(Saves()); }

  std::filesystem::path Saves() const { return root.path() / "saves"; }
  std::vector<StorageMetadata> Storages() const { return {StorageMetadata("saves", zarn::Path(Saves().string()))}; }
  // A save file with a given modification time (seconds).
  void WriteSave(const std::string& path, const std::string& bytes, std::int64_t modified = 1700000000) {
    const auto file = Saves() / path;
    std::filesystem::create_directories(file.parent_path());
    test_support::writeTextFile(file, bytes);
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(modified)));
  }
  // Drives `operation` from the main loop until it finishes.
  bool Run(zarn::IDataProcessingOperation& operation, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return zarn::testing::PumpUntil(
        manager,
        [&] {
          if (!operation.IsFinished()) operation.ProcessData();
          return operation.IsFinished();
        },
        timeout);
  }
  std::shared_ptr<common::ICloudStorageRemoteClient> Remote() {
    auto remote = common::CloudStorageRemoteClient::Create(
        logs, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
        std::make_shared<common::StaticUserIdentityProvider>(common::UserID(kCloudUser)), kCloudGame,
        zarn::ApplicationInfo("Svc", "2.0", {}), true, 2);
    return common::CloudStorageCompressingClient::Create(logs, &scheduler, registry, remote);
  }

  test_support::TemporaryFolder root;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> logs = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::DataProcessorManager manager;
  zarn::Scheduler scheduler{&manager, &zarn::TimeProvider::GetInstance()};
  zarn::threading::DefaultThreadFactory threads;
  std::shared_ptr<zarn::ThreadedHttpClient> http = std::make_shared<zarn::ThreadedHttpClient>(
      threads, logs, &manager, zarn::ApplicationInfo("S", "1", {}), zarn::HttpClientConfiguration(),
      std::make_shared<zarn::Random>(), std::nullopt);
  std::shared_ptr<zarn::GenericListenerRegistry> registry = std::make_shared<zarn::GenericListenerRegistry>(logs);
  test_support::TestBackend backend;
  std::shared_ptr<test_support::CloudStorageContainer> cloud = backend.cloudStorageRoutes(kCloudContainer);
};

// The fixture with a storage.db and the local client over the save folder.
class CloudSyncDatabaseFixture : public CloudSyncFixture {
protected:
  void SetUp() override {
    CloudSyncFixture::SetUp();
    zarn::db::DatabaseFactory opener(logs, db::CloudStorageDatabaseScriptsProvider::GetInstance());
    factory = std::make_shared<db::CloudStorageDataManagerFactory>(
        logs, opener.GetDatabase(zarn::Path((root.path() / "storage.db").string())));
    dataManager = factory->GetFileMetadataDataManager();
    database = dataManager->GetFileMetadataFacade();
    local = std::make_shared<MultiNamespaceCloudStorageLocalFileSystemClient>(logs, Storages());
  }

  std::shared_ptr<db::CloudStorageDataManagerFactory> factory;
  std::shared_ptr<db::CloudStorageDataManager> dataManager;
  ICloudStorageMetadataDatabase* database = nullptr;
  std::shared_ptr<MultiNamespaceCloudStorageLocalFileSystemClient> local;
};

}  // namespace tavrel::communication_service::testing
