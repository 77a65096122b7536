#pragma once
// Where a setting is kept. Each policy names its storage: a JSON settings file (the per-user
// "config.json", the machine-wide "config.json", "environment.json") or another store (the
// self-update file, the start-at-log-in store, the legacy stores). The name is computed on
// every call, so it follows the application paths of the running process.
//
//   LocalStoragePolicy policy;
//   policy.storage();             // ".../ZARN.com/Tavrel/Configuration/config.json"
//   policy.createStorageFile();   // an empty file, with the missing folders

#include <string>

namespace tavrel::preferences {

class StoragePolicy {
public:
  virtual ~StoragePolicy();
  virtual std::string storage() const = 0;
};

// A policy whose storage is one JSON file.
class FileStoragePolicy : public StoragePolicy {
public:
  // Makes the storage file exist and be empty (missing folders included); anything else at
  // the path is replaced. Throws the file system's errors.
  virtual void createStorageFile();
};

// The per-user "config.json".
class LocalStoragePolicy : public FileStoragePolicy {
public:
  std::string storage() const override;
  void createStorageFile() override;
};

// The "config.json" shared by all users of the machine.
class SystemStoragePolicy : public FileStoragePolicy {
public:
  std::string storage() const override;
  void createStorageFile() override;
};

// The installation's "environment.json".
class DevStoragePolicy : public FileStoragePolicy {
public:
  std::string storage() const override;
  void createStorageFile() override;
};

// "selfupdate.json" in the shared folder.
class SelfUpdateStoragePolicy : public StoragePolicy {
public:
  std::string storage() const override;
};

// The start-at-log-in store, "SystemSettings".
class StartupStoragePolicy : public StoragePolicy {
public:
  std::string storage() const override;
};

namespace legacy {

// "UserSettings": the mirror of the signed-in user's name and id.
class UserStoragePolicy : public StoragePolicy {
public:
  std::string storage() const override;
};

// "AppSettings".
class AppStoragePolicy : public StoragePolicy {
public:
  std::string storage() const override;
};

}  // namespace legacy

}  // namespace tavrel::preferences
