#include "etags_caching/etags_db.h"

#include <ostream>
#include <sstream>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include "compression/compression.h"
#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/scope_executor.h"
#include "hashing/hashing.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::etags_caching {

namespace {

using error_handling::TracedError;
using service_library::Logger;
using sql_fundamentals::GeneralDatabaseError;
using namespace Poco::Data::Keywords;

constexpr std::chrono::milliseconds busyRetryTimeout{1000};

// Shared by the caches of every suffix.
std::mutex eTagsDbGuard;

Poco::Int64 secondsSinceEpoch(const std::chrono::system_clock::time_point& time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

Poco::Data::BLOB toBlob(const QByteArray& bytes) {
  return sql_fundamentals::toBlob(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

std::string eTagsDbFile(const std::string& suffix) {
  const std::string name = suffix.empty() ? "etags.db" : fmt::format("etags-{}.db", suffix);
  return fundamentals::path_algorithms::appendPath(sql_fundamentals::clientStoragePath(), name);
}

std::string eTagsSessionName(const std::string& suffix) { return "ETags" + suffix; }

ETagsDb::ETagsDb(std::string name, const std::string& suffix) : lock_(eTagsDbGuard) {
  const std::string sessionName = eTagsSessionName(suffix);
  try {
    session_ = std::make_unique<DatabaseSession>(sessionName, eTagsDbFile(suffix), busyRetryTimeout);
  } catch (const std::exception& error) {
    if (problem_reporter::legacy::shouldSendDbProblemReport(sessionName, error)) {
      problem_reporter::legacy::ProblemReporter::Instance().databaseSessionAccessError(
          sessionName, "create session", error_handling::shortErrorMessage(error));
    }
    throw TracedError("Creating ETags DB session failed", error);
  }
  name_ = std::move(name);
  Logger::ChannelInfo(sql_fundamentals::databaseChannel, "Taking lock for session {}.", name_);
}

ETagsDb::~ETagsDb() {
  try {
    session_->close();
  } catch (const std::exception& error) {
    Logger::Warning("Closing the ETags DB session {} failed: {}", name_, error.what());
  }
  Logger::ChannelInfo(sql_fundamentals::databaseChannel, "Releasing lock for session {}.", name_);
  session_.reset();
  if (lock_.owns_lock()) lock_.unlock();
}

DatabaseSession& ETagsDb::session() { return *session_; }

void ETagsDb::release() { sql_fundamentals::internals::releaseHolderLock(lock_, name_); }

void ETagsDb::reacquire() { sql_fundamentals::internals::reacquireHolderLock(lock_, name_); }

std::string hashRequestUrl(const std::string& url) { return hashing::md5StringHasher(url); }

ETag::ETag(tags::AlreadyHashedUrlTag, std::string requestUrlHash, std::string eTag, QByteArray response,
           const TimePoint& requestedAt)
    : requestUrlHash_(std::move(requestUrlHash)),
      eTag_(std::move(eTag)),
      response_(std::move(response)),
      requestedAt_(requestedAt) {}

ETag::ETag(tags::ShouldHashUrlTag, const std::string& url, std::string eTag, QByteArray response,
           const TimePoint& requestedAt)
    : ETag(tags::AlreadyHashedUrlTag{}, hashRequestUrl(url), std::move(eTag), std::move(response), requestedAt) {}

void ETag::updateRequestedAt() {
  requestedAt_ = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::pair<DatabaseOperationResult, std::string> ETag::retrieve(DatabaseSession& session) {
  sql_fundamentals::ReadStatement statement(session);
  statement >> "SELECT eTag, response, strftime('%s', requestedAt) as requestedAt FROM ETags WHERE requestUrlHash = ?;",
      bind(requestUrlHash_), now;
  const auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Could not find any ETag information for URL hash '{}'", requestUrlHash_)};
  }
  const auto storedTag = records.value(0, 0).convert<std::string>();
  const auto storedBody = records.value(1, 0).convert<std::string>();
  const auto seconds = records.value(2, 0).convert<Poco::UInt64>();
  QByteArray body = compression::decompress(QByteArray(storedBody.data(), static_cast<int>(storedBody.size())));
  eTag_ = storedTag;
  response_ = std::move(body);
  requestedAt_ = TimePoint(std::chrono::seconds(seconds));
  return {DatabaseOperationResult::Retrieved, ""};
}

std::pair<DatabaseOperationResult, std::string> ETag::store(DatabaseSession& session) const {
  if (eTag_.empty()) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("Cannot store an empty tag for {}.", fundamentals::string_algorithms::toString(*this))};
  }
  const Poco::Int64 time = secondsSinceEpoch(std::chrono::system_clock::now());
  if (exists(session)) {
    ETag stored(tags::AlreadyHashedUrlTag{}, requestUrlHash_, "", {}, {});
    try {
      session >> stored;
      if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, ""};
    } catch (const compression::FailedDecompressionError& error) {
      // A damaged stored body is replaced rather than blocking every later store of its URL.
      Logger::Warning("The stored ETag body for URL hash '{}' is damaged and is replaced: {}", requestUrlHash_,
                      error.message());
    }
    const auto compressed = toBlob(compression::compress(response_));
    sql_fundamentals::WriteStatement(session)
        << "UPDATE ETags SET eTag = :eTag, response = :response, requestedAt = DATETIME(:time, 'unixepoch') WHERE "
           "requestUrlHash = :url;",
        bind(eTag_), bind(compressed), bind(time), bind(requestUrlHash_), now;
    return {DatabaseOperationResult::Updated, ""};
  }
  const auto compressed = toBlob(compression::compress(response_));
  sql_fundamentals::WriteStatement(session)
      << "INSERT INTO ETags(requestUrlHash, eTag, response, requestedAt) VALUES(:url, :eTag, :response, "
         "DATETIME(:time, 'unixepoch'));",
      bind(requestUrlHash_), bind(eTag_), bind(compressed), bind(time), now;
  return {DatabaseOperationResult::Inserted, ""};
}

bool ETag::exists(DatabaseSession& session) const {
  Poco::UInt64 count = 0;
  sql_fundamentals::ReadStatement(session) >> "SELECT COUNT(id) FROM ETags WHERE requestUrlHash = ?;",
      bind(requestUrlHash_), into(count), now;
  return count != 0;
}

bool operator==(const ETag& left, const ETag& right) {
  return left.requestUrlHash_ == right.requestUrlHash_ && left.eTag_ == right.eTag_ &&
         left.response_ == right.response_;
}

std::ostream& operator<<(std::ostream& stream, const ETag& eTag) {
  return stream << "URL hash=" << eTag.requestUrlHash() << ", ETag=" << eTag.eTag()
                << ", response size=" << eTag.response().size();
}

bool exists(const std::string& suffix) { return file_system::fileExists(file_system::Path(eTagsDbFile(suffix))); }

void dropCreate(DatabaseSession& session) {
  if (session.isTransaction()) session.commit();
  internals::drop(session);
  internals::create(session);
}

sql_fundamentals::DbInitializationResult createOrUpgradeETagsDbIfNeeded(const std::string& suffix) {
  return sql_fundamentals::createOrUpgradeDatabaseIfNeeded<eTagsDbVersion, ETagsDb>(
      "ETags DB", eTagsDbFile(suffix), [&suffix](const std::string& name) { return ETagsDb(name, suffix); },
      [](ETagsDb& db) {
        sql_fundamentals::DatabaseSessionLockGuard guard("createEtagsDb", db.session());
        dropCreate(db.session());
      },
      sql_fundamentals::upgradeDatabaseIfNeeded<eTagsDbVersion, ETagsDb, internals::ETagsDbUpgrader>);
}

bool shouldAttemptETagsDbUpgrade(const std::string& suffix) {
  return sql_fundamentals::shouldAttemptDatabaseUpgrade<eTagsDbVersion, ETagsDb>(
      "ETags DB", eTagsDbFile(suffix), [&suffix](const std::string& name) { return ETagsDb(name, suffix); });
}

std::uint32_t removeETagsOlderThan(const TimePoint& olderThan, const std::string& suffix) {
  ETagsDb db("removeETagsOlderThan", suffix);
  sql_fundamentals::DatabaseSessionLockGuard guard("removeETagsOlderThan", db.session());
  return internals::removeETagsOlderThan(db.session(), olderThan);
}

namespace internals {

void create(DatabaseSession& session) {
  Logger::Info("Creating ETags database.");
  try {
    if (sql_fundamentals::canChangeJournalMode(session)) sql_fundamentals::activateWal(session);
    session << schema_version2::createTableETagsSql, now;
    sql_fundamentals::storeVersion(session, eTagsDbVersion);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to create ETags database.", error);
  }
}

void drop(DatabaseSession& session) {
  Logger::Info("Dropping ETags database.");
  sql_fundamentals::enableForeignKeys(session, false);
  const fundamentals::ScopeExecutor reenable("Re-enable ETags foreign keys.",
                                             [&session] { sql_fundamentals::enableForeignKeys(session, true); });
  try {
    sql_fundamentals::dropAllViewsAndTables(session);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to drop ETags database.", error);
  }
  try {
    sql_fundamentals::storeVersion(session, 0);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to reset ETags database version.", error);
  }
}

std::uint32_t removeETagsOlderThan(DatabaseSession& session, const TimePoint& olderThan) {
  const Poco::Int64 seconds = secondsSinceEpoch(olderThan);
  Poco::UInt32 removed = 0;
  try {
    sql_fundamentals::WriteStatement(session)
        << "DELETE FROM ETags WHERE CAST(STRFTIME('%s', requestedAt) AS INT64) < ?; SELECT CHANGES();",
        bind(seconds), into(removed), now;
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to remove old ETags.", error);
  }
  return removed;
}

ETagsDbUpgrader<1>::ETagsDbUpgrader(DatabaseSession& session)
    : DatabaseUpgrader(session, "ETags DB", sql_fundamentals::storeVersion) {}

void ETagsDbUpgrader<1>::upgrade() {
  if (!sql_fundamentals::canChangeJournalMode(session())) return;
  if (session().isTransaction()) session().commit();
  sql_fundamentals::activateWal(session());
  session().begin();
}

}  // namespace internals

}  // namespace tavrel::etags_caching

namespace tavrel::fundamentals::string_algorithms {

std::string toString(const etags_caching::ETag& eTag) {
  std::ostringstream text;
  text << eTag;
  return text.str();
}

}  // namespace tavrel::fundamentals::string_algorithms
