#include "sql_fundamentals/product_purchase_date.h"

#include <span>

#include <Poco/Data/RecordSet.h>
#include <Poco/Nullable.h>
#include <fmt/format.h>

#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/statement_slices.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using keywords::into;
using keywords::now;
using Date = ProductPurchaseDate::Date;

namespace {

// Keeps each statement well below SQLite's limit on bound parameters.
constexpr std::size_t datesPerStatement = 200;
constexpr const char* savepoint = "storeProductPurchaseDates";

Poco::Data::AbstractBinding::Ptr bindDate(const Date& date, const std::string& name) {
  if (date) return bindTimePoint<std::chrono::sys_seconds, std::chrono::seconds>(*date, name);
  return keywords::bind(Poco::Nullable<Poco::Int64>(), name);
}

Date readDate(const Poco::Data::Row& row, const std::string& column) {
  return optionals::readNullableColumn<std::chrono::sys_seconds, std::chrono::seconds>(row, column);
}

void insertDates(DatabaseSession& session, std::uint64_t userId, std::span<const ProductPurchaseDate> dates) {
  WriteStatement statement(session);
  statement << "INSERT OR IGNORE INTO ProductPurchaseDates (gameReleaseKey, userId, purchaseDate, addedDate) VALUES " +
                   internals::repeatedPlaceholders("(?, ?, DATETIME(?, 'unixepoch'), DATETIME(?, 'unixepoch'))",
                                                   dates.size()) +
                   ";";
  for (const auto& date : dates) {
    statement, keywords::bind(date.key().str()), keywords::bind(userId), bindDate(date.purchaseDate(), ""),
        bindDate(date.addedDate(), "");
  }
  statement, now;
}

void replaceDates(DatabaseSession& session, std::uint64_t userId, const std::vector<ProductPurchaseDate>& dates) {
  WriteStatement(session) << "DELETE FROM ProductPurchaseDates WHERE userId = :userId;",
      keywords::bind(userId, "userId"), now;
  internals::forEachSlice(std::span<const ProductPurchaseDate>(dates), datesPerStatement,
                          [&](auto slice) { insertDates(session, userId, slice); });
}

}  // namespace

ProductPurchaseDate::ProductPurchaseDate(GameReleaseKey key, std::uint64_t userId)
    : key_(std::move(key)), userId_(userId) {}

ProductPurchaseDate::ProductPurchaseDate(GameReleaseKey key, std::uint64_t userId, Date purchaseDate, Date addedDate)
    : key_(std::move(key)), userId_(userId), purchaseDate_(purchaseDate), addedDate_(addedDate) {}

std::pair<DatabaseOperationResult, std::string> ProductPurchaseDate::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >>
      "SELECT STRFTIME('%s', purchaseDate) AS purchaseDate, STRFTIME('%s', addedDate) AS addedDate FROM "
      "ProductPurchaseDates WHERE gameReleaseKey = :grk AND userId = :userId;",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Product purchase date for user '{}' and GRK '{}' was not found", userId_, key_)};
  }
  const auto& row = records.row(0);
  auto purchaseDate = readDate(row, "purchaseDate");
  auto addedDate = readDate(row, "addedDate");
  purchaseDate_ = purchaseDate;
  addedDate_ = addedDate;
  return {DatabaseOperationResult::Retrieved, {}};
}

bool ProductPurchaseDate::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(gameReleaseKey) FROM ProductPurchaseDates WHERE gameReleaseKey = :grk AND "
      "userId = :userId",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), into(count), now;
  return count != 0;
}

std::pair<DatabaseOperationResult, std::string> ProductPurchaseDate::store(DatabaseSession& session) const {
  if (userId_ == 0) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Failed to store product ownership dates for GRK '{}' due to invalid user ID.", key_)};
  }
  return exists(session) ? update(session) : insert(session);
}

std::pair<DatabaseOperationResult, std::string> ProductPurchaseDate::update(DatabaseSession& session) const {
  std::uint32_t changes = 0;
  WriteStatement(session) << "UPDATE ProductPurchaseDates SET purchaseDate = DATETIME(:purchaseDate, 'unixepoch'), "
                             "addedDate = DATETIME(:addedDate, 'unixepoch') WHERE gameReleaseKey = :grk AND userId = "
                             ":userId; SELECT CHANGES();",
      bindDate(purchaseDate_, "purchaseDate"), bindDate(addedDate_, "addedDate"), keywords::bind(key_.str(), "grk"),
      keywords::bind(userId_, "userId"), into(changes), now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("No records modified when updating game purchase date for user '{user}' and game '{grk}'.",
                        fmt::arg("user", userId_), fmt::arg("grk", key_))};
  }
  return {DatabaseOperationResult::Updated, {}};
}

std::pair<DatabaseOperationResult, std::string> ProductPurchaseDate::insert(DatabaseSession& session) const {
  session << GameReleaseKeySerialisation(key_) << UserSerialization(userId_);
  std::uint32_t changes = 0;
  WriteStatement(session) << "INSERT INTO ProductPurchaseDates (gameReleaseKey, userId, purchaseDate, addedDate) "
                             "VALUES (:grk, :userId, DATETIME(:purchaseDate, 'unixepoch'), DATETIME(:addedDate, "
                             "'unixepoch')); SELECT CHANGES();",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), bindDate(purchaseDate_, "purchaseDate"),
      bindDate(addedDate_, "addedDate"), into(changes), now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Failed to insert new product ownership dates for game '{}' and user '{}'.", key_, userId_)};
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void ProductPurchaseDate::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM ProductPurchaseDates WHERE gameReleaseKey = :grk AND userId = :userId",
      keywords::bind(key_.str(), "grk"), keywords::bind(userId_, "userId"), now;
}

std::vector<ProductPurchaseDate> allProductPurchaseDatesFor(DatabaseSession& session, std::uint64_t userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT STRFTIME('%s', purchaseDate) AS purchaseDate, STRFTIME('%s', addedDate) AS addedDate, "
      "gameReleaseKey FROM ProductPurchaseDates WHERE userId = ?;",
      keywords::bind(userId), now;
  auto records = statement.records();
  std::vector<ProductPurchaseDate> dates;
  dates.reserve(records.rowCount());
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    dates.emplace_back(GameReleaseKey(readColumn<std::string>(row, "gameReleaseKey")), userId,
                       readDate(row, "purchaseDate"), readDate(row, "addedDate"));
  }
  return dates;
}

void storeProductPurchaseDates(DatabaseSession& session, std::uint64_t userId,
                               const std::vector<ProductPurchaseDate>& dates) {
  if (dates.empty()) return;
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("fetchAndStoreOwnedGrks", session);
  session << UserSerialization(userId);
  // A savepoint works both inside a caller's transaction and on its own.
  WriteStatement(session) << fmt::format("SAVEPOINT {};", savepoint), now;
  try {
    replaceDates(session, userId, dates);
  } catch (...) {
    WriteStatement(session) << fmt::format("ROLLBACK TO {0}; RELEASE {0};", savepoint), now;
    throw;
  }
  WriteStatement(session) << fmt::format("RELEASE {};", savepoint), now;
}

}  // namespace tavrel::sql_fundamentals
