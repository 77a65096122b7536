#pragma once
// "storage.db": what the last cloud-save synchronisation of one game and user saw of every
// saved file (hashes, remote version time, local modification time, a pending local deletion,
// a stored conflict resolution), and one installation id.
//
//   zarn::db::DatabaseFactory opener(loggerRoot, CloudStorageDatabaseScriptsProvider::GetInstance());
//   CloudStorageDataManagerFactory factory(loggerRoot, opener.GetDatabase(path));
//   auto manager = factory.GetFileMetadataDataManager();
//   ICloudStorageMetadataDatabase* files = manager->GetFileMetadataFacade();
//   files->MarkForDeferredDeletion(specifier, now);
//
// No operation opens a transaction; each statement commits on its own. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/database/database_scripts.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/abstract_query.h"
#include "communication_service/zarn_utils/database/transaction.h"
#include "communication_service/zarn_utils/printable.h"

namespace tavrel::communication_service {

class StorageMetadata;

// The file rows as the synchronisation uses them. Times are kept in whole seconds.
class ICloudStorageMetadataDatabase {
public:
  virtual ~ICloudStorageMetadataDatabase() = default;

  // False, with `metadata` unchanged, when there is no readable row.
  virtual bool FindFileMetadata(const common::FileSpecifier& specifier, common::FileMetadata& metadata) = 0;
  // Replaces the file list of `output` with the rows of those storages.
  virtual bool FindAllByStorages(const std::vector<StorageMetadata>& storages, common::FilesMetadata& output) = 0;
  // False when the row exists.
  virtual bool Create(const common::FileMetadata& metadata) = 0;
  // Also ends a pending local deletion; false unless exactly one row changed.
  virtual bool Update(const common::FileMetadata& metadata) = 0;
  virtual bool DeleteAll() = 0;
  virtual bool Delete(const common::FileSpecifier& specifier) = 0;
  virtual bool DeleteNotMarkedForDeferredDeletion(const common::FileSpecifier& specifier) = 0;
  // An empty hash is stored as NULL. False unless exactly one row changed.
  virtual bool MarkForReplacingRemoteVersion(const common::FileSpecifier& specifier, const std::string& hash) = 0;
  // A row marked already keeps its first time and gives false.
  virtual bool MarkForDeferredDeletion(const common::FileSpecifier& specifier, const zarn::Time& time) = 0;
  // The rows marked strictly before `time`.
  virtual bool FindMarkedForDeferredDeletion(common::FilesMetadata& output, const zarn::Time& time) = 0;
  // Drops both hashes and the deletion mark and sets the remote time.
  virtual bool MarkDeletedRemotely(const common::FileSpecifier& specifier, const zarn::Time& time) = 0;
  // Removes rows without any hash whose remote time is before `time`.
  virtual bool PruneDeletedEnties(const zarn::Time& time) = 0;
  // Runs `work` as one transaction, so that many row writes share one commit: kept when `work`
  // returns true and the commit succeeds, rolled back otherwise.
  virtual bool RunInTransaction(const std::function<bool()>& work) = 0;
};

namespace db {

class CloudStorageDatabaseScriptsProvider : public zarn::db::AbstractDatabaseScriptsProvider {
public:
  static CloudStorageDatabaseScriptsProvider& GetInstance();

protected:
  void Init() override;

private:
  CloudStorageDatabaseScriptsProvider();
};

class DatabaseMetadataFacade : public zarn::db::AbstractDataAccessFacade {
public:
  class DatabaseMetadata : public zarn::IPrintable {
  public:
    // "(installationID=%s)", "(none)" without an id.
    std::string ToString() const override;
    std::optional<std::uint64_t> installationId;
  };

  DatabaseMetadataFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::db::DataManager* dataManager);
  ~DatabaseMetadataFacade() override;

  // Empty, with the warning "Missing database metadata entry", when no row can be read.
  std::optional<std::uint64_t> GetInstallationID() const;
  bool UpdateInstallationID(std::uint64_t installationId) const;

private:
  zarn::db::ColumnReaderRegistry<DatabaseMetadata> readers_;
};

class FileMetadataFacade : public ICloudStorageMetadataDatabase, public zarn::db::AbstractDataAccessFacade {
public:
  // One row being read.
  class FileMetadataDbBuilder {
  public:
    void SetStorageName(const std::string& name) { storageName_ = name; }
    void SetName(const std::string& name) { name_ = name; }
    void SetRawDataHash(const std::string& hash) { metadata_.SetRawDataHash(hash); }
    void SetRemoteVersionHash(const std::string& hash) { metadata_.SetRemoteVersionHash(hash); }
    void SetReplaceableRemoteVersionHash(const std::string& hash) { metadata_.SetReplaceableRemoteVersionHash(hash); }
    void SetRemoteVersionTime(const zarn::Time& time) { metadata_.SetRemoteVersionTime(time); }
    void SetLastModifiedHostTime(const zarn::Time& time) { metadata_.SetLastModifiedHostTime(time); }
    void SetMarkedForDeferredDeletion(bool marked) { metadata_.SetMarkedForDeletion(marked); }
    common::FileMetadata Build() const;

  private:
    std::string storageName_;
    std::string name_;
    common::FileMetadata metadata_;
  };

  FileMetadataFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::db::DataManager* dataManager);
  ~FileMetadataFacade() override;

  bool FindFileMetadata(const common::FileSpecifier& specifier, common::FileMetadata& metadata) override;
  bool FindAllByStorages(const std::vector<StorageMetadata>& storages, common::FilesMetadata& output) override;
  bool Create(const common::FileMetadata& metadata) override;
  bool Update(const common::FileMetadata& metadata) override;
  bool DeleteAll() override;
  bool Delete(const common::FileSpecifier& specifier) override;
  bool DeleteNotMarkedForDeferredDeletion(const common::FileSpecifier& specifier) override;
  bool MarkForReplacingRemoteVersion(const common::FileSpecifier& specifier, const std::string& hash) override;
  bool MarkForDeferredDeletion(const common::FileSpecifier& specifier, const zarn::Time& time) override;
  bool FindMarkedForDeferredDeletion(common::FilesMetadata& output, const zarn::Time& time) override;
  bool MarkDeletedRemotely(const common::FileSpecifier& specifier, const zarn::Time& time) override;
  bool PruneDeletedEnties(const zarn::Time& time) override;
  bool RunInTransaction(const std::function<bool()>& work) override;

private:
  zarn::db::Criteria RowOf(const common::FileSpecifier& specifier) const;
  bool FindInto(common::FilesMetadata& output, const zarn::db::Criteria& criteria) const;

  zarn::db::ColumnReaderRegistry<FileMetadataDbBuilder> readers_;
};

class CloudStorageDataManager : public zarn::db::DataManager {
public:
  CloudStorageDataManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::db::Database> database);
  ~CloudStorageDataManager() override;

  // Created on first use; valid while the manager lives.
  DatabaseMetadataFacade* GetDatabaseMetadataFacade();
  FileMetadataFacade* GetFileMetadataFacade();

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::unique_ptr<DatabaseMetadataFacade> databaseMetadataFacade_;
  std::unique_ptr<FileMetadataFacade> fileMetadataFacade_;
};

class CloudStorageDataManagerFactory {
public:
  CloudStorageDataManagerFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                 std::shared_ptr<zarn::db::Database> database);

  // A new manager on every call.
  std::shared_ptr<CloudStorageDataManager> GetFileMetadataDataManager() const;

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::db::Database> database_;
};

}  // namespace db
}  // namespace tavrel::communication_service
