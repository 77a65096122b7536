#include "communication_service/service/db/local_storage_manager.h"

#include "communication_service/service/application.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"

namespace tavrel::communication_service::db {

NullCloudStorageMetadataDatabase NullCloudStorageMetadataDatabase::instance;

namespace {

std::shared_ptr<const Configuration> CurrentConfiguration() { return Application::GetInstance().GetConfiguration(); }

zarn::Path GameFolder(const Configuration& configuration, const std::string& clientId) {
  if (!LocalStorageManager::IsPlainClientID(clientId)) {
    throw zarn::RuntimeError("Client id is not a plain folder name: clientID=%s", clientId.c_str());
  }
  return configuration.GetLocalAppDataPath() / "ZARN.com" / "Tavrel" / "Applications" / clientId;
}

// Moves an older layout's gameplay folder into the current place.
void MoveIntoPlace(const zarn::Path& old, const zarn::Path& current, const char* generation) {
  const zarn::Path base = current.GetParentPath();
  if (!zarn::Filesystem::CreateDirectory(base, true)) {
    throw zarn::RuntimeError("Unable to create 3rd generation directory base: %s", base.ToString().c_str());
  }
  if (!zarn::Filesystem::Move(old, current)) {
    throw zarn::RuntimeError("Unable to move %s to 3rd generation directory: %s to %s", generation,
                             old.ToString().c_str(), current.ToString().c_str());
  }
}

}  // namespace

bool LocalStorageManager::IsPlainClientID(const std::string& clientId) {
  return !clientId.empty() && clientId != "." && clientId != ".." &&
         clientId.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

zarn::Path LocalStorageManager::PrepareGameplayDatabasePath(const common::UserID& userId, const std::string& clientId) {
  const auto configuration = CurrentConfiguration();
  const std::string user = userId.ToString();
  const zarn::Path current = GameFolder(*configuration, clientId) / "Gameplay" / user;
  const zarn::Path appFolder = configuration->GetLocalAppDataPath() / configuration->GetDatabaseApplicationName();
  const zarn::Path first = appFolder / clientId;
  const zarn::Path second = appFolder / user / clientId;
  const zarn::Path result = current / configuration->GetGamplayDatabaseName();
  if (zarn::Filesystem::DirectoryExists(current)) return result;
  if (zarn::Filesystem::DirectoryExists(second)) {
    MoveIntoPlace(second, current, "2nd");
  } else if (zarn::Filesystem::DirectoryExists(first)) {
    MoveIntoPlace(first, current, "1st");
  } else if (!zarn::Filesystem::CreateDirectory(current, true)) {
    throw zarn::RuntimeError("Unable to create 3rd generation directory: %s", current.ToString().c_str());
  }
  return result;
}

zarn::Path LocalStorageManager::PrepareCloudStorageDatabasePath(const common::UserID& userId,
                                                                const std::string& clientId) {
  const auto configuration = CurrentConfiguration();
  const zarn::Path folder = GameFolder(*configuration, clientId) / "Storage" / "Users" / userId.ToString();
  if (!zarn::Filesystem::CreateDirectory(folder, true)) {
    throw zarn::RuntimeError("Unable to create cloud storage database directory: path=%s", folder.ToString().c_str());
  }
  return folder / configuration->GetStorageDatabaseName();
}

zarn::Path LocalStorageManager::PrepareCloudStorageFilesFolder(const common::UserID&, const std::string& clientId) {
  const auto configuration = CurrentConfiguration();
  const zarn::Path folder = GameFolder(*configuration, clientId) / "Storage" / "Shared" / "Files";
  if (!zarn::Filesystem::CreateDirectory(folder, true)) {
    throw zarn::RuntimeError("Unable to create storage files directory: storageFilesPath=%s",
                             folder.ToString().c_str());
  }
  return folder;
}

bool NullCloudStorageMetadataDatabase::FindAllByStorages(const std::vector<StorageMetadata>&,
                                                         common::FilesMetadata& output) {
  output = common::FilesMetadata();
  return true;
}

bool NullCloudStorageMetadataDatabase::FindMarkedForDeferredDeletion(common::FilesMetadata& output, const zarn::Time&) {
  output = common::FilesMetadata();
  return true;
}

}  // namespace tavrel::communication_service::db
