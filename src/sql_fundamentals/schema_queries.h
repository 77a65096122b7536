#pragma once
// Queries that list and test the tables, views and triggers of an SQLite file, and the
// switches of database-wide settings (foreign keys, journal mode, VACUUM).
//
//   enableForeignKeys(session, false);          // refused inside a transaction
//   for (const auto& table : allTables(session)) dropTable(table.name());
//   if (canChangeJournalMode(session)) activateWal(session);

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "fundamentals/enum_traits.h"
#include "sql_fundamentals/schema_objects.h"

namespace Poco::Data {
class Session;
}

namespace tavrel::sql_fundamentals {

class DatabaseSession;

enum class JournalModes : std::int32_t {
  Unknown = 0,
  Delete = 1,
  Truncate = 2,
  Persist = 3,
  Memory = 4,
  Wal = 5,
  Off = 6
};

// Every table but "sqlite_sequence", each with its columns. Throws std::logic_error for a
// declared column type outside `ColumnDataType`.
std::vector<Table> allTables(Poco::Data::Session& session);
std::vector<ViewName> allViews(Poco::Data::Session& session);
std::vector<Trigger> allTriggers(Poco::Data::Session& session);
bool tableExists(Poco::Data::Session& session, const TableName& name);
// Drops every view, then every table (as `allTables` lists them); Poco errors propagate.
void dropAllViewsAndTables(Poco::Data::Session& session);
bool triggerExists(Poco::Data::Session& session, const TriggerName& name);

// Takes the session's write lock when it does not hold it; commit an open transaction first.
void vacuum(DatabaseSession& session);

bool areForeignKeysEnabled(Poco::Data::Session& session);
// Both refuse to run inside a transaction (`TracedError`).
void enableForeignKeys(Poco::Data::Session& session, bool enable);
void activateWal(Poco::Data::Session& session);
bool isWalActivated(Poco::Data::Session& session);
JournalModes journalMode(Poco::Data::Session& session);
// False for in-memory and journal-less databases.
bool canChangeJournalMode(Poco::Data::Session& session);

std::ostream& operator<<(std::ostream& stream, JournalModes mode);

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<sql_fundamentals::JournalModes> {
  static std::string toValueName(const sql_fundamentals::JournalModes& mode);
};

}  // namespace tavrel::fundamentals::enum_traits
