#include "sql_fundamentals/product_license.h"

#include <ostream>
#include <span>

#include <Poco/Data/RecordSet.h>

#include "communication/message_queues.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/statement_slices.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using fundamentals::User;
using keywords::into;
using keywords::now;

namespace {

// Keeps each statement well below SQLite's limit on bound parameters.
constexpr std::size_t keysPerStatement = 500;

void storeLicenceChunk(DatabaseSession& session, std::uint64_t userId, std::span<const GameReleaseKey> keys,
                       bool isOwned) {
  WriteStatement statement(session);
  statement << "INSERT INTO LicensedReleases (libraryId, isOwned) SELECT id, :isOwned FROM LibraryReleases WHERE "
               "userId = :owner AND releaseKey IN (" +
                   internals::repeatedPlaceholders("?", keys.size()) +
                   ") ON CONFLICT (libraryId) DO UPDATE SET isOwned = excluded.isOwned;";
  statement, keywords::bind(isOwned, "isOwned"), keywords::bind(userId, "owner");
  for (const auto& key : keys) statement, keywords::bind(key.str());
  statement, now;
}

}  // namespace

ProductLicense::ProductLicense() = default;

ProductLicense::ProductLicense(User owner, GameReleaseKey key) : owner_(owner), key_(std::move(key)) {}

ProductLicense::ProductLicense(User owner, GameReleaseKey key, LicenseStatus status, bool isOwned)
    : owner_(owner), key_(std::move(key)), status_(status), isOwned_(isOwned) {}

ProductLicense::ProductLicense(User owner, GameReleaseKey key, LicenseStatus status, bool isOwned, std::uint32_t id)
    : owner_(owner), key_(std::move(key)), status_(status), isOwned_(isOwned), id_(id) {}

ProductLicense::ProductLicense(std::uint32_t id) : id_(id) {}

std::pair<DatabaseOperationResult, std::string> ProductLicense::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  if (id_ == 0) {
    statement >>
        "SELECT LibR.id, LicR.isOwned FROM LicensedReleases AS LicR JOIN LibraryReleases AS LibR ON LibR.id = "
        "LicR.libraryId WHERE userId = :owner AND releaseKey = :key;",
        keywords::bind(owner_.id(), "owner"), keywords::bind(key_.str(), "key"), now;
    auto records = statement.records();
    if (records.rowCount() == 0) {
      return {DatabaseOperationResult::MissingEntity,
              fmt::format("Failed to retrieve ownership status of '{}' for '{}'.", key_, owner_)};
    }
    const auto& row = records.row(0);
    const auto isOwned = readColumn<bool>(row, "isOwned");
    id_ = readColumn<std::uint32_t>(row, "id");
    isOwned_ = isOwned;
  } else {
    statement >>
        "SELECT LibR.userId, LibR.releaseKey, LicR.isOwned FROM LicensedReleases AS LicR JOIN LibraryReleases "
        "AS LibR ON LibR.id = LicR.libraryId WHERE id = :id;",
        keywords::bind(id_, "id"), now;
    auto records = statement.records();
    if (records.rowCount() == 0) {
      return {DatabaseOperationResult::MissingEntity,
              fmt::format("Failed to retrieve ownership status of ID {}.", id_)};
    }
    const auto& row = records.row(0);
    User owner{readColumn<std::uint64_t>(row, "userId")};
    GameReleaseKey key(readColumn<std::string>(row, "releaseKey"));
    isOwned_ = readColumn<bool>(row, "isOwned");
    owner_ = owner;
    key_ = std::move(key);
  }
  status_ = LicenseStatus::Owned;
  return {DatabaseOperationResult::Retrieved, {}};
}

bool ProductLicense::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM LicensedReleases WHERE libraryId = (SELECT id FROM LibraryReleases "
      "WHERE userId = :owner AND releaseKey = :key);",
      keywords::bind(owner_.id(), "owner"), keywords::bind(key_.str(), "key"), into(count), now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> ProductLicense::store(DatabaseSession& session) const {
  if (owner_.id() == fundamentals::UserEmptyId) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("The user identifier of the owner cannot be empty, {}.", *this)};
  }
  if (!isValidReleaseKey(key_)) {
    return {DatabaseOperationResult::InvalidData, fmt::format("The GRK must be valid, {}.", *this)};
  }
  if (status_ != LicenseStatus::Owned) {
    return {DatabaseOperationResult::InvalidData, fmt::format("The license status must be owned, {}.", *this)};
  }

  if (exists(session)) {
    ProductLicense stored(owner_, key_);
    stored.retrieve(session);
    id_ = stored.id_;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    std::uint32_t changes = 0;
    WriteStatement(session)
        << "UPDATE LicensedReleases SET isOwned = :isOwned WHERE libraryId = :id; SELECT CHANGES();",
        keywords::bind(isOwned_, "isOwned"), keywords::bind(id_, "id"), into(changes), now;
    if (changes == 0) {
      return {DatabaseOperationResult::NoRecordsModified,
              fmt::format("Failed to updated owned game status, {}.", *this)};
    }
    return {DatabaseOperationResult::Updated, {}};
  }

  const LibraryRelease release(owner_, key_);
  session << release;
  Poco::Int64 rowId = 0;
  WriteStatement(session) << "INSERT INTO LicensedReleases('libraryId', 'isOwned') VALUES (:libraryId, :isOwned); "
                             "SELECT LAST_INSERT_ROWID();",
      keywords::bind(release.id(), "libraryId"), keywords::bind(isOwned_, "isOwned"), into(rowId), now;
  if (rowId == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Failed to insert new owned game status, {}.", *this)};
  }
  id_ = release.id();
  return {DatabaseOperationResult::Inserted, {}};
}

void ProductLicense::remove(DatabaseSession& session) const {
  std::uint32_t changes = 0;
  WriteStatement(session) << "DELETE FROM LicensedReleases WHERE libraryId = (SELECT id FROM LibraryReleases WHERE "
                             "userId = :owner AND releaseKey = :key); SELECT CHANGES();",
      keywords::bind(owner_.id(), "owner"), keywords::bind(key_.str(), "key"), into(changes), now;
  if (changes != 1) throw GeneralDatabaseError(fmt::format("Failed to delete owned game status, {}.", *this));
}

void ProductLicense::entityChanged() const { communication::message_queues::pushOwnershipChangedForGrk(key_); }

std::ostream& operator<<(std::ostream& stream, const ProductLicense& licence) {
  return stream << fmt::format("{}", licence);
}

const char* const EntityTrait<ProductLicense>::allEntriesSql =
    "SELECT LibR.id, LibR.userId, LibR.releaseKey, LicR.isOwned FROM LicensedReleases AS LicR JOIN LibraryReleases AS "
    "LibR ON LibR.id = LicR.libraryId;";

ProductLicense EntityTrait<ProductLicense>::toEntity(const Poco::Data::Row& row, DatabaseSession&) {
  return ProductLicense(User{readColumn<std::uint64_t>(row, "userId")},
                        GameReleaseKey(readColumn<std::string>(row, "releaseKey")), LicenseStatus::Owned,
                        readColumn<bool>(row, "isOwned"), readColumn<std::uint32_t>(row, "id"));
}

void storeLicensedReleases(DatabaseSession& session, std::uint64_t userId, const std::vector<GameReleaseKey>& keys,
                           bool isOwned) {
  if (keys.empty()) return;
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("storeLicensedReleases", session);
  storeLibraryReleases(session, userId, keys);
  internals::forEachSlice(std::span<const GameReleaseKey>(keys), keysPerStatement,
                          [&](auto slice) { storeLicenceChunk(session, userId, slice, isOwned); });
}

}  // namespace tavrel::sql_fundamentals

auto fmt::formatter<tavrel::sql_fundamentals::ProductLicense>::format(
    const tavrel::sql_fundamentals::ProductLicense& licence, format_context& context) const -> decltype(context.out()) {
  const std::string text = fmt::format("(User: '{}', GRK: '{}', license status: {}, is owned: {})", licence.owner(),
                                       licence.key(), licence.status(), licence.isOwned());
  return fmt::formatter<std::string_view>::format(text, context);
}
