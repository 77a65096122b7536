#include "product_storage/disk_size_entity.h"

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"

namespace tavrel::product_storage {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using keywords::now;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

namespace {

bool isZarn(const GameReleaseKey& key) { return key.platform() == fundamentals::known_platform::Zarn; }

Optional<std::string> driveOf(const Optional<std::string>& path) {
  if (!path) return fundamentals::nullopt;
  return file_system::determineDeviceName(*path);
}

// The size of a store product: the chunks of its own files and of its DLCs'. The drive is the
// one of the base product's own installation folder, whichever files the sum covers.
constexpr const char* zarnSizeSql =
    "SELECT SUM(GameFileChunkHashes.size) AS diskSize, CASE WHEN SUM(GameFileChunkHashes.size) IS NULL THEN NULL "
    "ELSE (SELECT installationPath FROM InstalledBaseProducts WHERE productId = :productId) END AS installationPath "
    "FROM GameFileChunkHashes JOIN GameFiles ON GameFiles.id = GameFileChunkHashes.productFileId "
    "WHERE GameFiles.productId = :productId OR GameFiles.productId IN "
    "(SELECT id FROM Products WHERE parentId = :productId);";

// Installed base products with their installed DLCs, one row per base product.
constexpr const char* allZarnSizesSql =
    "WITH ProductSizes AS (SELECT GameFiles.productId AS productId, SUM(GameFileChunkHashes.size) AS size "
    "FROM GameFileChunkHashes JOIN GameFiles ON GameFiles.id = GameFileChunkHashes.productFileId "
    "GROUP BY GameFiles.productId) "
    "SELECT InstalledBaseProducts.productId AS baseProductId, SUM(ProductSizes.size) AS diskSize, "
    "InstalledBaseProducts.installationPath AS installationPath FROM InstalledProducts "
    "JOIN Products ON Products.id = InstalledProducts.productId "
    "JOIN InstalledBaseProducts ON InstalledBaseProducts.productId = Products.id "
    "OR InstalledBaseProducts.productId = Products.parentId "
    "JOIN ProductSizes ON ProductSizes.productId = InstalledProducts.productId "
    "GROUP BY InstalledBaseProducts.productId;";

}  // namespace

DiskSizeEntity::DiskSizeEntity(GameReleaseKey key) : DiskSizeEntity(std::move(key), {}, {}) {}

DiskSizeEntity::DiskSizeEntity(GameReleaseKey key, Optional<std::uint64_t> diskSize, Optional<std::string> diskDrive)
    : key_(std::move(key)), diskSize_(diskSize), diskDrive_(std::move(diskDrive)) {
  validateKey(key_);
}

void DiskSizeEntity::validateKey(const GameReleaseKey& key) {
  if (isZarn(key) || fundamentals::isValidExternalPlatform(key.platform())) return;
  throw error_handling::TracedError(
      fmt::format("Disk size entity supports only ZARN and external games, supplied GRK: {}", key));
}

DiskSizeEntity::Outcome DiskSizeEntity::retrieve(DatabaseSession& session) {
  if (isZarn(key_)) return retrieveForZarn(session);
  if (fundamentals::isValidExternalPlatform(key_.platform())) return retrieveForExternal(session);
  return {DatabaseOperationResult::MissingEntity,
          fmt::format("DiskSizeEntity does not support games from '{}' platform.", key_.platform().str())};
}

DiskSizeEntity::Outcome DiskSizeEntity::retrieveForZarn(DatabaseSession& session) {
  const auto productId = fundamentals::ProductId(key_.platformProductId()).asNumber();
  ReadStatement statement(session);
  statement >> zarnSizeSql, keywords::bind(productId, "productId"), keywords::bind(productId, "productId"),
      keywords::bind(productId, "productId"), now;
  auto rows = statement.records();
  diskSize_ = readNullableColumn<std::uint64_t>(rows.row(0), "diskSize");
  diskDrive_ = driveOf(readNullableColumn<std::string>(rows.row(0), "installationPath"));
  return {DatabaseOperationResult::Retrieved, {}};
}

DiskSizeEntity::Outcome DiskSizeEntity::retrieveForExternal(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> "SELECT diskSize, diskDrive FROM DiskSizes WHERE gameReleaseKey = :gameReleaseKey;",
      keywords::bind(key_.str(), "gameReleaseKey"), now;
  auto rows = statement.records();
  diskSize_ = readNullableColumn<std::uint64_t>(rows.row(0), "diskSize");
  diskDrive_ = driveOf(readNullableColumn<std::string>(rows.row(0), "diskDrive"));
  return {DatabaseOperationResult::Retrieved, {}};
}

DiskSizeEntity::Outcome DiskSizeEntity::store(DatabaseSession& session) const {
  if (fundamentals::isValidExternalPlatform(key_.platform())) return storeForExternal(session);
  return {DatabaseOperationResult::InvalidData, "Storing of disk size is only possible for external games."};
}

DiskSizeEntity::Outcome DiskSizeEntity::storeForExternal(DatabaseSession& session) const {
  Poco::Int64 changes = 0;
  if (exists(session)) {
    DiskSizeEntity stored(key_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << "UPDATE DiskSizes SET diskSize = :diskSize, diskDrive = :diskDrive "
                               "WHERE gameReleaseKey = :gameReleaseKey; SELECT CHANGES();",
        bindNullableValue(diskSize_, "diskSize"), bindNullableValue(diskDrive_, "diskDrive"),
        keywords::bind(key_.str(), "gameReleaseKey"), keywords::into(changes), now;
    if (changes == 0) {
      return {DatabaseOperationResult::NoRecordsModified,
              fmt::format("No records modified when updating disk size for game '{}'.", key_)};
    }
    return {DatabaseOperationResult::Updated, {}};
  }
  session << sql_fundamentals::GameReleaseKeySerialisation(key_);
  WriteStatement(session) << "INSERT INTO DiskSizes (gameReleaseKey, diskSize, diskDrive) "
                             "VALUES (:gameReleaseKey, :diskSize, :diskDrive); SELECT CHANGES();",
      keywords::bind(key_.str(), "gameReleaseKey"), bindNullableValue(diskSize_, "diskSize"),
      bindNullableValue(diskDrive_, "diskDrive"), keywords::into(changes), now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("No records inserted when adding disk sizes for '{}'", key_)};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void DiskSizeEntity::remove(DatabaseSession& session) const {
  if (!exists(session)) return;
  Poco::Int64 changes = 0;
  WriteStatement(session) << "DELETE FROM DiskSizes WHERE gameReleaseKey = :gameReleaseKey; SELECT CHANGES();",
      keywords::bind(key_.str(), "gameReleaseKey"), keywords::into(changes), now;
  if (changes != 1) {
    throw sql_fundamentals::GeneralDatabaseError(fmt::format("Failed to delete disk size entity for '{}'.", key_));
  }
}

bool DiskSizeEntity::exists(DatabaseSession& session) const {
  if (!fundamentals::isValidExternalPlatform(key_.platform())) return false;
  Poco::Int64 count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM DiskSizes WHERE gameReleaseKey = :gameReleaseKey;",
      keywords::bind(key_.str(), "gameReleaseKey"), keywords::into(count), now;
  return count != 0;
}

void DiskSizeEntity::entityChanged() const { communication::message_queues::pushLocalSizeChangedForGrk(key_); }

std::unordered_map<GameReleaseKey, DiskSizeEntity> allDiskSizes(DatabaseSession& session) {
  std::unordered_map<GameReleaseKey, DiskSizeEntity> sizes;
  ReadStatement zarn(session);
  zarn >> allZarnSizesSql, now;
  for (auto& row : zarn.records()) {
    GameReleaseKey key(fundamentals::ProductId(sql_fundamentals::readColumn<std::uint64_t>(row, "baseProductId")));
    sizes.try_emplace(key, key, readNullableColumn<std::uint64_t>(row, "diskSize"),
                      driveOf(readNullableColumn<std::string>(row, "installationPath")));
  }
  ReadStatement external(session);
  external >> "SELECT gameReleaseKey, diskSize, diskDrive FROM DiskSizes;", now;
  for (auto& row : external.records()) {
    GameReleaseKey key(sql_fundamentals::readColumn<std::string>(row, "gameReleaseKey"));
    sizes.try_emplace(key, key, readNullableColumn<std::uint64_t>(row, "diskSize"),
                      driveOf(readNullableColumn<std::string>(row, "diskDrive")));
  }
  return sizes;
}

}  // namespace tavrel::product_storage
