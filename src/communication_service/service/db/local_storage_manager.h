#pragma once
// Where a game's local data lives below the local application data folder:
//   ZARN.com/Tavrel/Applications/<client id>/Gameplay/<user id>/gameplay.db
//   ZARN.com/Tavrel/Applications/<client id>/Storage/Users/<user id>/storage.db
//   ZARN.com/Tavrel/Applications/<client id>/Storage/Shared/Files/
// Gameplay folders of the two older layouts (<app name>/<client id> and
// <app name>/<user id>/<client id>) move into place the first time they are asked for.
//
//   zarn::Path file = db::LocalStorageManager::PrepareGameplayDatabasePath(userId, clientId);
//
// A client id must be one plain path element: anything else is refused before a path is made.
// Every failure throws `zarn::RuntimeError`. Main thread only.

#include <string>
#include <vector>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/filesystem/path.h"

namespace tavrel::communication_service::db {

class LocalStorageManager {
public:
  LocalStorageManager() = delete;

  // False for an empty text, ".", "..", and any text holding "/", "\" or NUL.
  static bool IsPlainClientID(const std::string& clientId);

  static zarn::Path PrepareGameplayDatabasePath(const common::UserID& userId, const std::string& clientId);
  static zarn::Path PrepareCloudStorageDatabasePath(const common::UserID& userId, const std::string& clientId);
  // One folder per game, for all its users.
  static zarn::Path PrepareCloudStorageFilesFolder(const common::UserID& userId, const std::string& clientId);
};

// The metadata database of a synchronisation that must not touch "storage.db".
class NullCloudStorageMetadataDatabase : public ICloudStorageMetadataDatabase {
public:
  static NullCloudStorageMetadataDatabase instance;

  bool FindFileMetadata(const common::FileSpecifier&, common::FileMetadata&) override { return false; }
  bool FindAllByStorages(const std::vector<StorageMetadata>&, common::FilesMetadata& output) override;
  bool Create(const common::FileMetadata&) override { return true; }
  bool Update(const common::FileMetadata&) override { return true; }
  bool DeleteAll() override { return true; }
  bool Delete(const common::FileSpecifier&) override { return true; }
  bool DeleteNotMarkedForDeferredDeletion(const common::FileSpecifier&) override { return true; }
  bool MarkForReplacingRemoteVersion(const common::FileSpecifier&, const std::string&) override { return true; }
  bool MarkForDeferredDeletion(const common::FileSpecifier&, const zarn::Time&) override { return true; }
  bool FindMarkedForDeferredDeletion(common::FilesMetadata& output, const zarn::Time&) override;
  bool MarkDeletedRemotely(const common::FileSpecifier&, const zarn::Time&) override { return true; }
  bool PruneDeletedEnties(const zarn::Time&) override { return true; }
  bool RunInTransaction(const std::function<bool()>& work) override { return work(); }
};

}  // namespace tavrel::communication_service::db
