#pragma once
// The product database "tavrel-2.0.db" in the client's storage folder: the client's main SQLite
// file of products, installations, libraries, pieces and web data (schema version 39).
//
// `TavrelDb` is one piece of work on it: it opens its own session (foreign keys enforced, busy
// time-out 15 s), begins a transaction and commits it when it ends. When the scope is left by an
// exception the transaction is rolled back instead, so a failed piece of work leaves nothing
// half-written. Records never open sessions: they take the `session()` of their caller's object.
//
//   createOrUpgradeTavrelDbIfNeeded();                  // once, at start-up
//   {
//     TavrelDb db("Storing settings");
//     db.session() << ProductSettings(key, settings);
//   }                                                   // committed here
//
// At start-up a missing file is created, a damaged file, a file written by a newer client and a
// file whose upgrade fails are moved aside (with their "-wal" and "-shm" files) as
// "tavrel.db.corrupt" and an empty database takes their place; copies set aside earlier move up
// to "tavrel.db.corrupt.1" and so on, the newest five kept. An older file is upgraded step by
// step.

#include <chrono>
#include <span>
#include <string>

#include "file_system/path.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/stopwatch.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_upgrade.h"
#include "sql_fundamentals/optimized_session_interface.h"

namespace tavrel::fundamentals::language {
class LanguageDetail;
}

namespace tavrel::product_storage::tavrel_db {

inline constexpr unsigned currentTavrelDbSchema = 39;
inline constexpr const char* tavrelDbFileName = "tavrel-2.0.db";
inline constexpr const char* tavrelDbAsideFileName = "tavrel.db.corrupt";
inline constexpr std::chrono::milliseconds tavrelDbBusyTimeout{15000};

class TavrelDb : public sql_fundamentals::OptimizedSessionInterface {
public:
  // Opens the session `name` and begins a transaction; failures of either propagate.
  explicit TavrelDb(std::string name);
  TavrelDb(const TavrelDb&) = delete;
  TavrelDb& operator=(const TavrelDb&) = delete;
  // Commits (rolls back while an exception leaves the owner's scope), logs the time the
  // transaction was held and closes the session. Never throws.
  ~TavrelDb() override;

  sql_fundamentals::DatabaseSession& session() override { return session_; }
  // Commits early; the object stays usable outside a transaction.
  void release() override;
  // Begins a new transaction after `release`.
  void reacquire() override;

private:
  sql_fundamentals::DatabaseSession session_;
  fundamentals::StdChronoClock<std::chrono::steady_clock> clock_;
  fundamentals::Stopwatch stopwatch_;
  // Exceptions in flight when the object was made; more at its end means one is leaving.
  int exceptionsAtStart_;
};

file_system::Path tavrelDatabasePathFileName();
// True when the file exists and is not empty.
bool exists();
// True when the file exists, is not empty and its stored version differs from 39.
bool shouldAttemptTavrelDbUpgrade();
sql_fundamentals::DbInitializationResult createOrUpgradeTavrelDbIfNeeded();
// Keeps the current file aside and makes an empty database of version 39.
void recreateTavrelDb();
// Removes and recreates the whole schema on the session; commits an open transaction first.
void dropCreate(sql_fundamentals::DatabaseSession& session);

namespace sql::internals {

// Every table, trigger and view of version 39, with the 85 languages and the version number.
void create(sql_fundamentals::DatabaseSession& session);
// Every view and table (their triggers with them), with foreign keys switched off meanwhile.
void drop(sql_fundamentals::DatabaseSession& session);
// Inserts the languages of `details` whose code the table lacks, unless it already has as many
// rows as `details` has entries.
void addMissingLanguages(sql_fundamentals::DatabaseSession& session,
                         std::span<const fundamentals::language::LanguageDetail> details);

template <typename Collection>
void addMissingLanguagesToDatabase(sql_fundamentals::DatabaseSession& session, const Collection& details) {
  addMissingLanguages(session, std::span<const fundamentals::language::LanguageDetail>(details));
}

}  // namespace sql::internals

}  // namespace tavrel::product_storage::tavrel_db
