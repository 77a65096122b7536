#include "communication_service/service/db/cloud_storage_database.h"

#include <set>

#include "communication_service/service/db/column_values.h"
#include "communication_service/service/storage_metadata.h"
#include "communication_service/zarn_utils/database/transaction.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service {

std::string StorageMetadata::ToString() const {
  return zarn::String::Format("(name='%s', location='%s')", name.c_str(), location.ToString().c_str());
}

namespace db {

namespace {

using internals::Column;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;

const char* const kFileMetadataTable = "file_metadata";
const char* const kDatabaseMetadataTable = "database_metadata";
const char* const kStorageNameColumn = "storage_name";
const char* const kNameColumn = "name";
const char* const kLocalDeletionTimeColumn = "local_deletion_time";

const char* const kStorageScriptVersion1 =
    "CREATE TABLE IF NOT EXISTS `file_metadata` (`name` TEXT PRIMARY KEY NOT NULL,"
    "`last_modified_host_timestamp` TEXT NOT NULL,`hash` TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS `file_metadata_name` on file_metadata (name);";

const char* const kStorageScriptVersion2 =
    "CREATE TABLE IF NOT EXISTS `file_metadata_new` (`name` TEXT PRIMARY KEY NOT NULL,`raw_data_hash` TEXT,"
    "`remote_version_hash` TEXT,`remote_version_time` TEXT NOT NULL,`local_deletion_time` TEXT,"
    "`last_modified_host_time` TEXT NOT NULL);"
    "INSERT INTO file_metadata_new(name, raw_data_hash, remote_version_hash, remote_version_time, "
    "local_deletion_time, last_modified_host_time)SELECT name, hash, hash, '1970-01-01T00:00:00+00:00', NULL, "
    "last_modified_host_timestamp FROM file_metadata;"
    "DROP TABLE file_metadata;"
    "ALTER TABLE file_metadata_new RENAME TO file_metadata;"
    "CREATE INDEX IF NOT EXISTS `file_metadata_name` on file_metadata (name);";

const char* const kStorageScriptVersion3 =
    "CREATE TABLE IF NOT EXISTS `file_metadata_new` (`storage_name` TEXT NOT NULL,`name` TEXT NOT NULL,"
    "`raw_data_hash` TEXT,`remote_version_hash` TEXT,`remote_version_time` TEXT NOT NULL,`local_deletion_time` TEXT,"
    "`last_modified_host_time` TEXT NOT NULL, PRIMARY KEY (`storage_name`, `name`));"
    "INSERT INTO file_metadata_new(storage_name, name, raw_data_hash, remote_version_hash, remote_version_time, "
    "local_deletion_time, last_modified_host_time)SELECT '__default', name, raw_data_hash, remote_version_hash, "
    "remote_version_time, local_deletion_time, last_modified_host_time FROM file_metadata;"
    "DROP TABLE file_metadata;"
    "ALTER TABLE file_metadata_new RENAME TO file_metadata;"
    "CREATE INDEX IF NOT EXISTS `file_metadata_name` on file_metadata (storage_name, name);";

const char* const kStorageScriptVersion4 =
    "CREATE TABLE IF NOT EXISTS `database_metadata` (`installation_id` TEXT NOT NULL);"
    "INSERT INTO `database_metadata` (`installation_id`)VALUES (0);";

const char* const kStorageScriptVersion5 =
    "CREATE TABLE IF NOT EXISTS `file_metadata_new` (`storage_name` TEXT NOT NULL,`name` TEXT NOT NULL,"
    "`raw_data_hash` TEXT,`remote_version_hash` TEXT,`replaceable_remote_version_hash` TEXT,"
    "`remote_version_time` TEXT NOT NULL,`local_deletion_time` TEXT,`last_modified_host_time` TEXT NOT NULL, "
    "PRIMARY KEY (`storage_name`, `name`));"
    "INSERT INTO file_metadata_new(storage_name, name, raw_data_hash, remote_version_hash, "
    "replaceable_remote_version_hash, remote_version_time, local_deletion_time, last_modified_host_time)SELECT "
    "storage_name, name, raw_data_hash, remote_version_hash, NULL, remote_version_time, local_deletion_time, "
    "last_modified_host_time FROM file_metadata;"
    "DROP TABLE file_metadata;"
    "ALTER TABLE file_metadata_new RENAME TO file_metadata;"
    "CREATE INDEX IF NOT EXISTS `file_metadata_name` on file_metadata (storage_name, name);";

// An empty hash is stored as NULL.
zarn::db::SqlValue HashValue(const std::string& hash) {
  if (hash.empty()) return nullptr;
  return hash;
}

// Writing a record always ends a pending local deletion.
template <typename Query>
Query& SetRecord(Query& query, const common::FileMetadata& metadata) {
  return query.Set("raw_data_hash", HashValue(metadata.GetRawDataHash()))
      .Set("remote_version_hash", HashValue(metadata.GetRemoteVersionHash()))
      .Set("replaceable_remote_version_hash", HashValue(metadata.GetReplaceableRemoteVersionHash()))
      .Set("remote_version_time", internals::TimeText(metadata.GetRemoteVersionTime()))
      .Set(kLocalDeletionTimeColumn, nullptr)
      .Set("last_modified_host_time", internals::TimeText(metadata.GetLastModifiedHostTime()));
}

template <typename Setter>
auto HashReader(Setter setter) {
  return [setter](const Column& column, FileMetadataFacade::FileMetadataDbBuilder& builder) {
    (builder.*setter)(column.value_or(std::string()));
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

template <typename Setter>
auto RequiredReader(Setter setter) {
  return [setter](const Column& column, FileMetadataFacade::FileMetadataDbBuilder& builder) {
    if (!column) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    (builder.*setter)(*column);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

template <typename Setter>
auto TimeReader(Setter setter) {
  return [setter](const Column& column, FileMetadataFacade::FileMetadataDbBuilder& builder) {
    zarn::Time time;
    if (!column || !zarn::Time::ParseISO8601String(*column, time)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    (builder.*setter)(time);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

}  // namespace

CloudStorageDatabaseScriptsProvider::CloudStorageDatabaseScriptsProvider() { Init(); }

CloudStorageDatabaseScriptsProvider& CloudStorageDatabaseScriptsProvider::GetInstance() {
  static CloudStorageDatabaseScriptsProvider instance;
  return instance;
}

void CloudStorageDatabaseScriptsProvider::Init() {
  for (const char* script : {kStorageScriptVersion1, kStorageScriptVersion2, kStorageScriptVersion3,
                             kStorageScriptVersion4, kStorageScriptVersion5}) {
    GetScripts().AddScript(script);
  }
  RetrieveNewestDatabaseVersion();
}

std::string DatabaseMetadataFacade::DatabaseMetadata::ToString() const {
  return zarn::String::Format("(installationID=%s)",
                              installationId ? std::to_string(*installationId).c_str() : "(none)");
}

DatabaseMetadataFacade::DatabaseMetadataFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                               zarn::db::DataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "DatabaseMetadataFacade", dataManager) {
  readers_["installation_id"] = [](const Column& column, DatabaseMetadata& record) {
    zarn::SimpleID<DatabaseMetadata> id;
    if (!internals::ReadId(column, id)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.installationId = id.GetValue();
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

DatabaseMetadataFacade::~DatabaseMetadataFacade() = default;

std::optional<std::uint64_t> DatabaseMetadataFacade::GetInstallationID() const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(kDatabaseMetadataTable);
  DatabaseMetadata metadata;
  if (!query.ExecuteForUnique(metadata, readers_)) {
    GetLogger().Warning("Missing database metadata entry");
    return std::nullopt;
  }
  GetLogger().Debug("Read entity: databaseMetadata=%s", metadata.ToString().c_str());
  return metadata.installationId;
}

bool DatabaseMetadataFacade::UpdateInstallationID(std::uint64_t installationId) const {
  return GetQueryBuilder()
      .CreateUpdateQuery()
      .Update(kDatabaseMetadataTable)
      .Set("installation_id", std::to_string(installationId))
      .Execute();
}

common::FileMetadata FileMetadataFacade::FileMetadataDbBuilder::Build() const {
  common::FileMetadata metadata = metadata_;
  metadata.SetSpecifier(common::FileSpecifier(storageName_, name_));
  return metadata;
}

FileMetadataFacade::FileMetadataFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                       zarn::db::DataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "FileMetadataFacadeFacade", dataManager) {
  readers_[kStorageNameColumn] = RequiredReader(&FileMetadataDbBuilder::SetStorageName);
  readers_[kNameColumn] = RequiredReader(&FileMetadataDbBuilder::SetName);
  readers_["raw_data_hash"] = HashReader(&FileMetadataDbBuilder::SetRawDataHash);
  readers_["remote_version_hash"] = HashReader(&FileMetadataDbBuilder::SetRemoteVersionHash);
  readers_["replaceable_remote_version_hash"] = HashReader(&FileMetadataDbBuilder::SetReplaceableRemoteVersionHash);
  readers_["remote_version_time"] = TimeReader(&FileMetadataDbBuilder::SetRemoteVersionTime);
  readers_["last_modified_host_time"] = TimeReader(&FileMetadataDbBuilder::SetLastModifiedHostTime);
  readers_[kLocalDeletionTimeColumn] = [](const Column& column, FileMetadataDbBuilder& builder) {
    zarn::Time ignored;
    if (column && !zarn::Time::ParseISO8601String(*column, ignored)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    builder.SetMarkedForDeferredDeletion(column.has_value());
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

FileMetadataFacade::~FileMetadataFacade() = default;

zarn::db::Criteria FileMetadataFacade::RowOf(const common::FileSpecifier& specifier) const {
  const auto& builder = GetQueryBuilder();
  return builder.Equal(kStorageNameColumn, specifier.GetStorageName())
      .And(builder.Equal(kNameColumn, specifier.GetFilePath()));
}

bool FileMetadataFacade::FindInto(common::FilesMetadata& output, const zarn::db::Criteria& criteria) const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(kFileMetadataTable).Where(criteria);
  std::vector<FileMetadataDbBuilder> rows;
  if (!query.ExecuteForMany(rows, readers_)) return false;
  output.clear();
  for (const auto& row : rows) output.push_back(row.Build());
  return true;
}

bool FileMetadataFacade::FindFileMetadata(const common::FileSpecifier& specifier, common::FileMetadata& metadata) {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(kFileMetadataTable).Where(RowOf(specifier));
  FileMetadataDbBuilder row;
  if (!query.ExecuteForUnique(row, readers_)) return false;
  metadata = row.Build();
  return true;
}

bool FileMetadataFacade::FindAllByStorages(const std::vector<StorageMetadata>& storages,
                                           common::FilesMetadata& output) {
  std::set<std::string> names;
  for (const auto& storage : storages) names.insert(storage.name);
  return FindInto(output, GetQueryBuilder().In(kStorageNameColumn, names));
}

bool FileMetadataFacade::RunInTransaction(const std::function<bool()>& work) {
  try {
    auto scope = GetDataManager()->GetTransactionScope();
    return work() && scope.Complete();
  } catch (const zarn::IError& error) {
    GetLogger().Error(error, "Failed to run file metadata changes in one transaction");
    return false;
  }
}

bool FileMetadataFacade::Create(const common::FileMetadata& metadata) {
  const auto& specifier = metadata.GetSpecifier();
  auto query = GetQueryBuilder().CreateInsertQuery();
  query.Into(kFileMetadataTable)
      .Set(kStorageNameColumn, specifier.GetStorageName())
      .Set(kNameColumn, specifier.GetFilePath());
  return SetRecord(query, metadata).Execute();
}

bool FileMetadataFacade::Update(const common::FileMetadata& metadata) {
  auto query = GetQueryBuilder().CreateUpdateQuery();
  query.Update(kFileMetadataTable);
  SetRecord(query, metadata).Where(RowOf(metadata.GetSpecifier()));
  return query.Execute() && query.GetCountOfModifiedRows() == 1;
}

bool FileMetadataFacade::DeleteAll() {
  return GetQueryBuilder().CreateDeleteQuery().From(kFileMetadataTable).Execute();
}

bool FileMetadataFacade::Delete(const common::FileSpecifier& specifier) {
  return GetQueryBuilder().CreateDeleteQuery().From(kFileMetadataTable).Where(RowOf(specifier)).Execute();
}

bool FileMetadataFacade::DeleteNotMarkedForDeferredDeletion(const common::FileSpecifier& specifier) {
  return GetQueryBuilder()
      .CreateDeleteQuery()
      .From(kFileMetadataTable)
      .Where(RowOf(specifier).And(GetQueryBuilder().IsNull(kLocalDeletionTimeColumn)))
      .Execute();
}

bool FileMetadataFacade::MarkForReplacingRemoteVersion(const common::FileSpecifier& specifier,
                                                       const std::string& hash) {
  auto query = GetQueryBuilder().CreateUpdateQuery();
  query.Update(kFileMetadataTable).Set("replaceable_remote_version_hash", HashValue(hash)).Where(RowOf(specifier));
  return query.Execute() && query.GetCountOfModifiedRows() == 1;
}

bool FileMetadataFacade::MarkForDeferredDeletion(const common::FileSpecifier& specifier, const zarn::Time& time) {
  auto query = GetQueryBuilder().CreateUpdateQuery();
  query.Update(kFileMetadataTable)
      .Set(kLocalDeletionTimeColumn, internals::TimeText(time))
      .Where(RowOf(specifier).And(GetQueryBuilder().IsNull(kLocalDeletionTimeColumn)));
  return query.Execute() && query.GetCountOfModifiedRows() == 1;
}

bool FileMetadataFacade::FindMarkedForDeferredDeletion(common::FilesMetadata& output, const zarn::Time& time) {
  return FindInto(output, GetQueryBuilder().LessThan(kLocalDeletionTimeColumn, internals::TimeText(time)));
}

bool FileMetadataFacade::MarkDeletedRemotely(const common::FileSpecifier& specifier, const zarn::Time& time) {
  auto query = GetQueryBuilder().CreateUpdateQuery();
  query.Update(kFileMetadataTable)
      .Set("remote_version_time", internals::TimeText(time))
      .Set("remote_version_hash", nullptr)
      .Set("raw_data_hash", nullptr)
      .Set(kLocalDeletionTimeColumn, nullptr)
      .Where(RowOf(specifier));
  return query.Execute() && query.GetCountOfModifiedRows() == 1;
}

bool FileMetadataFacade::PruneDeletedEnties(const zarn::Time& time) {
  const auto& builder = GetQueryBuilder();
  return builder.CreateDeleteQuery()
      .From(kFileMetadataTable)
      .Where(builder.IsNull("raw_data_hash")
                 .And(builder.IsNull("remote_version_hash"))
                 .And(builder.IsNull("replaceable_remote_version_hash"))
                 .And(builder.LessThan("remote_version_time", internals::TimeText(time))))
      .Execute();
}

CloudStorageDataManager::CloudStorageDataManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                 std::shared_ptr<zarn::db::Database> database)
    : DataManager(loggerRoot, std::move(database)), loggerRoot_(std::move(loggerRoot)) {}

CloudStorageDataManager::~CloudStorageDataManager() {
  databaseMetadataFacade_.reset();
  fileMetadataFacade_.reset();
}

DatabaseMetadataFacade* CloudStorageDataManager::GetDatabaseMetadataFacade() {
  if (!databaseMetadataFacade_) databaseMetadataFacade_ = std::make_unique<DatabaseMetadataFacade>(loggerRoot_, this);
  return databaseMetadataFacade_.get();
}

FileMetadataFacade* CloudStorageDataManager::GetFileMetadataFacade() {
  if (!fileMetadataFacade_) fileMetadataFacade_ = std::make_unique<FileMetadataFacade>(loggerRoot_, this);
  return fileMetadataFacade_.get();
}

CloudStorageDataManagerFactory::CloudStorageDataManagerFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                               std::shared_ptr<zarn::db::Database> database)
    : logger_("CloudStorageDataManagerFactory", std::move(loggerRoot)), database_(std::move(database)) {}

std::shared_ptr<CloudStorageDataManager> CloudStorageDataManagerFactory::GetFileMetadataDataManager() const {
  return std::make_shared<CloudStorageDataManager>(logger_.GetLoggerRoot(), database_);
}

}  // namespace db
}  // namespace tavrel::communication_service
