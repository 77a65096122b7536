#pragma once
// What one cloud-save synchronisation carries from step to step: its options, the three views
// of every file (disk, "storage.db", the cloud listing) and the actions chosen for them.
//
//   SynchronizationOptions options(SynchronizationOptions::PREFER_REMOTE, true, true, false, true, false, true);
//   SynchronizationDataContext context(storages, options, zarn::Time(now));
//   ... the steps fill context.remoteFiles, localFiles, databaseFiles, then the actions ...

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "communication_service/service/storage/storage_client_synchronize_listener.h"
#include "communication_service/service/storage_metadata.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/printable.h"

namespace tavrel::communication_service {

class SynchronizationOptions : public zarn::IPrintable {
public:
  enum PolicyType : std::int32_t {
    FAIL_ON_CONFLICT = 0,
    PREFER_LOCAL = 1,
    PREFER_REMOTE = 2,
    SKIP_CONFLICTS = 3,
  };

  SynchronizationOptions() = default;
  SynchronizationOptions(PolicyType policy, bool pullingEnabled, bool pushingEnabled,
                         bool restoringOfMissingFilesEnabled, bool useDatabaseEnabled, bool verifyData,
                         bool disableLocalDeletion)
      : policy(policy),
        pullingEnabled(pullingEnabled),
        pushingEnabled(pushingEnabled),
        restoringOfMissingFilesEnabled(restoringOfMissingFilesEnabled),
        useDatabaseEnabled(useDatabaseEnabled),
        verifyData(verifyData),
        disableLocalDeletion(disableLocalDeletion) {}

  std::string ToString() const override;

  PolicyType policy = FAIL_ON_CONFLICT;
  bool pullingEnabled = false;
  bool pushingEnabled = false;
  bool restoringOfMissingFilesEnabled = true;
  bool useDatabaseEnabled = true;
  bool verifyData = false;
  bool disableLocalDeletion = true;
};

// One chosen download, upload or local deletion.
struct StorageActionData {
  common::FileMetadata fileMetadata;
  // "storage.db" has no entry for the file yet.
  bool newFile = false;
  // For an upload over a known remote version: that version's hash.
  std::string replaceableRemoteVersionHash;
  // For an upload: the bytes it adds to the container.
  std::uint64_t requiredBytes = 0;
};

class SynchronizationDataContext {
public:
  SynchronizationDataContext(std::vector<StorageMetadata> storages, SynchronizationOptions options,
                             zarn::Time synchronizationTime);

  std::vector<StorageMetadata> storages;
  SynchronizationOptions options;
  zarn::Time synchronizationTime;
  std::set<std::string> storageNames;
  // The backend's time sent with the listing; 0 until it arrives.
  zarn::Time remoteListingTime;
  common::FilesMetadata remoteFiles;
  common::ContainerInfo containerInfo;
  zarn::FailureReason remoteFailureReason = zarn::FailureReason::GENERAL_FAILURE;
  bool remoteFailed = false;
  common::FilesMetadata localFiles;
  common::FilesMetadata databaseFiles;
  std::vector<StorageActionData> downloadActions;
  std::vector<StorageActionData> uploadActions;
  std::vector<StorageActionData> deleteLocalActions;
  std::map<std::string, zarn::Time> localNamespaceTimes;
  std::map<std::string, zarn::Time> remoteNamespaceTimes;
  std::map<std::string, zarn::Time> namespaceLastModifiedHostTimeMap;
  std::optional<IStorageClientSynchronizeListener::QuotaExceededDetails> quotaExceededDetails;
};

}  // namespace tavrel::communication_service
