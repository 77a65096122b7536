#include "preferences/storage_policy.h"

#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "preferences/self_update_settings.h"

namespace tavrel::preferences {

namespace constants = fundamentals::constants;

StoragePolicy::~StoragePolicy() = default;

void FileStoragePolicy::createStorageFile() { file_system::createNewFile(file_system::Path(storage()), 0); }

std::string LocalStoragePolicy::storage() const { return constants::userConfigurationFilePath(); }
void LocalStoragePolicy::createStorageFile() { FileStoragePolicy::createStorageFile(); }

std::string SystemStoragePolicy::storage() const { return constants::globalConfigurationFilePath(); }
void SystemStoragePolicy::createStorageFile() { FileStoragePolicy::createStorageFile(); }

std::string DevStoragePolicy::storage() const { return constants::environmentFilePath(); }
void DevStoragePolicy::createStorageFile() { FileStoragePolicy::createStorageFile(); }

std::string SelfUpdateStoragePolicy::storage() const { return selfUpdateFilePath(); }

std::string StartupStoragePolicy::storage() const { return "SystemSettings"; }

namespace legacy {

std::string UserStoragePolicy::storage() const { return "UserSettings"; }
std::string AppStoragePolicy::storage() const { return "AppSettings"; }

}  // namespace legacy

}  // namespace tavrel::preferences
