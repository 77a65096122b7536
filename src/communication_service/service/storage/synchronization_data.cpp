#include "communication_service/service/storage/synchronization_data.h"

#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service {

std::string SynchronizationOptions::ToString() const {
  static const char* const names[] = {"'FAIL_ON_CONFLICT'", "'PREFER_LOCAL'", "'PREFER_REMOTE'", "'SKIP_CONFLICTS'"};
  const char* name = policy >= 0 && policy <= 3 ? names[policy] : "(unknown)";
  return zarn::String::Format(
      "SynchronizationOptions(policy=%s, pullingEnabled=%d, pushingEnabled=%d, restoringOfMissingFilesEnabled=%d, "
      "useDatabaseEnabled=%d, verifyData=%d, disableLocalDeletion=%d)",
      name, pullingEnabled, pushingEnabled, restoringOfMissingFilesEnabled, useDatabaseEnabled, verifyData,
      disableLocalDeletion);
}

SynchronizationDataContext::SynchronizationDataContext(std::vector<StorageMetadata> storages,
                                                       SynchronizationOptions options, zarn::Time synchronizationTime)
    : storages(std::move(storages)), options(options), synchronizationTime(synchronizationTime) {
  for (const auto& storage : this->storages) storageNames.insert(storage.name);
}

}  // namespace tavrel::communication_service
