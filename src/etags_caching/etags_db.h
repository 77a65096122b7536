#pragma once
// The ETag cache: for each request URL (by its MD5 hash), the entity tag of the last successful
// reply and that reply's body, zlib-compressed, so that a later request can carry the tag and a
// "304 Not Modified" reply can be answered from the cache.
//
// One SQLite file per suffix in the client's storage folder: "etags.db" for the client's cache
// (empty suffix), "etags-updater.db" for the updater's. Every `ETagsDb` of the process, whatever
// its suffix, holds one shared lock for its whole life.
//
//   createOrUpgradeETagsDbIfNeeded("");                       // at start-up
//   ETagsDb db("storeReply", "");
//   db.session() << ETag(tags::ShouldHashUrlTag{}, url, tag, body, std::chrono::system_clock::now());
//   ETag cached(tags::AlreadyHashedUrlTag{}, hashRequestUrl(url), "", {}, {});
//   db.session() >> noThrowMissingEntity >> cached;
//   removeETagsOlderThan(now - std::chrono::days(7), "updater");

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include <QByteArray>

#include "sql_fundamentals/database_upgrade.h"
#include "sql_fundamentals/entity.h"
#include "sql_fundamentals/optimized_session_interface.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::etags_caching {

using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

inline constexpr unsigned eTagsDbVersion = 2;

// The cache file of a suffix.
std::string eTagsDbFile(const std::string& suffix);
// "ETags" followed by the suffix.
std::string eTagsSessionName(const std::string& suffix);

class ETagsDb : public sql_fundamentals::OptimizedSessionInterface {
public:
  // Waits for the process-wide ETag lock without time-out, then opens the cache (busy time-out
  // 1000 ms). `name` labels the holder's log lines.
  ETagsDb(std::string name, const std::string& suffix);
  ETagsDb(const ETagsDb&) = delete;
  ETagsDb& operator=(const ETagsDb&) = delete;
  // Closes the session first, then frees the lock.
  ~ETagsDb() override;

  DatabaseSession& session() override;
  void release() override;
  void reacquire() override;

private:
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<DatabaseSession> session_;
  std::string name_;
};

// The MD5 of the URL's bytes, 32 lower-case hexadecimal digits; no normalisation.
std::string hashRequestUrl(const std::string& url);

namespace tags {
struct AlreadyHashedUrlTag {};
struct ShouldHashUrlTag {};
}  // namespace tags

class ETag : public sql_fundamentals::Entity {
public:
  ETag(tags::AlreadyHashedUrlTag, std::string requestUrlHash, std::string eTag, QByteArray response,
       const TimePoint& requestedAt);
  ETag(tags::ShouldHashUrlTag, const std::string& url, std::string eTag, QByteArray response,
       const TimePoint& requestedAt);

  const std::string& requestUrlHash() const { return requestUrlHash_; }
  const std::string& eTag() const { return eTag_; }
  // The body, uncompressed.
  const QByteArray& response() const { return response_; }
  // Whole seconds after a retrieve.
  const TimePoint& requestedAt() const { return requestedAt_; }
  void updateRequestedAt();

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Writes the time of the write as request time; writes nothing when tag and body are stored
  // already (`AlreadyUpToDate`). A stored body that cannot be inflated is overwritten.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  // Hash, tag and body; not the request time.
  friend bool operator==(const ETag& left, const ETag& right);

private:
  std::string requestUrlHash_;
  std::string eTag_;
  QByteArray response_;
  TimePoint requestedAt_;
};

// "URL hash={hash}, ETag={eTag}, response size={size}".
std::ostream& operator<<(std::ostream& stream, const ETag& eTag);

bool exists(const std::string& suffix);
// Commits an open transaction, then drops and creates the schema.
void dropCreate(DatabaseSession& session);
sql_fundamentals::DbInitializationResult createOrUpgradeETagsDbIfNeeded(const std::string& suffix);
bool shouldAttemptETagsDbUpgrade(const std::string& suffix);
// Removes the entries whose request time, in whole seconds, is before `olderThan` in whole
// seconds; returns their number.
std::uint32_t removeETagsOlderThan(const TimePoint& olderThan, const std::string& suffix);

namespace internals {

namespace schema_version2 {
inline constexpr const char* createTableETagsSql =
    "CREATE TABLE ETags('id' INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, 'requestUrlHash' TEXT NOT NULL, 'eTag' "
    "TEXT NOT NULL, 'response' BLOB NOT NULL, 'requestedAt' TEXT NOT NULL, CONSTRAINT 'UK_ETags_requestUrl' "
    "UNIQUE('requestUrlHash'), CONSTRAINT 'CK_ETags_requestUrl' CHECK(trim(requestUrlHash) <> ''), CONSTRAINT "
    "'CK_ETags_eTag' CHECK(trim(eTag) <> ''), CONSTRAINT 'CK_ETags_requestedAt' CHECK(trim(requestedAt) <> ''));";
}

void create(DatabaseSession& session);
void drop(DatabaseSession& session);
std::uint32_t removeETagsOlderThan(DatabaseSession& session, const TimePoint& olderThan);

template <unsigned V>
class ETagsDbUpgrader;

// Switches the file to write-ahead logging.
template <>
class ETagsDbUpgrader<1> : public sql_fundamentals::DatabaseUpgrader<1> {
public:
  explicit ETagsDbUpgrader(DatabaseSession& session);
  void upgrade() override;
};

}  // namespace internals

}  // namespace tavrel::etags_caching

namespace tavrel::fundamentals::string_algorithms {
std::string toString(const etags_caching::ETag& eTag);
}
