#include "sql_fundamentals/schema_queries.h"

#include <ostream>
#include <stdexcept>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/String.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"
#include "fundamentals/scope_timer.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/quote_identifier.h"

namespace tavrel::sql_fundamentals {
namespace {

using namespace Poco::Data::Keywords;
using error_handling::TracedError;
using service_library::Logger;

struct JournalModeText {
  JournalModes mode;
  std::string_view name;
  std::string_view sqlite;
};

constexpr JournalModeText journalModeTexts[] = {
    {JournalModes::Unknown, "Unknown", "unknown"},
    {JournalModes::Delete, "Delete", "delete"},
    {JournalModes::Truncate, "Truncate", "truncate"},
    {JournalModes::Persist, "Persist", "persist"},
    {JournalModes::Memory, "Memory", "memory"},
    {JournalModes::Wal, "Wal", "wal"},
    {JournalModes::Off, "Off", "off"},
};

Poco::Data::RecordSet query(Poco::Data::Session& session, const std::string& sql) {
  Poco::Data::Statement statement(session);
  statement << sql, now;
  return Poco::Data::RecordSet(statement);
}

bool namedObjectExists(Poco::Data::Session& session, const char* sql, const std::string& name) {
  std::string value = name;
  Poco::Data::Statement statement(session);
  statement << sql, use(value), now;
  return Poco::Data::RecordSet(statement).rowCount() > 0;
}

void refuseInsideTransaction(Poco::Data::Session& session, const char* message) {
  if (session.isTransaction()) throw TracedError(message);
}

}  // namespace

std::vector<Table> allTables(Poco::Data::Session& session) {
  std::vector<Table> tables;
  auto names =
      query(session, "SELECT tbl_name FROM sqlite_master WHERE type = 'table' AND tbl_name <> 'sqlite_sequence';");
  for (auto& row : names) {
    Table table(row["tbl_name"].convert<std::string>());
    const auto& name = table.name().str();
    auto columns = query(session, "PRAGMA table_info ('" + Poco::replace(name, "'", "''") + "')");
    for (auto& column : columns) {
      table.addColumn(column["name"].convert<std::string>(), !column["notnull"].convert<bool>(),
                      toColumnDataType(column["type"].convert<std::string>()), column["pk"].convert<int>() != 0);
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

std::vector<ViewName> allViews(Poco::Data::Session& session) {
  std::vector<ViewName> views;
  auto rows = query(session, "SELECT tbl_name FROM sqlite_master WHERE type = 'view';");
  for (auto& row : rows) {
    views.emplace_back(row["tbl_name"].convert<std::string>());
  }
  return views;
}

std::vector<Trigger> allTriggers(Poco::Data::Session& session) {
  std::vector<Trigger> triggers;
  auto rows = query(session, "SELECT name , tbl_name , [sql] FROM sqlite_master WHERE type = 'trigger';");
  for (auto& row : rows) {
    triggers.emplace_back(row["name"].convert<std::string>(), Table(row["tbl_name"].convert<std::string>()),
                          row["sql"].convert<std::string>());
  }
  return triggers;
}

void dropAllViewsAndTables(Poco::Data::Session& session) {
  for (const auto& view : allViews(session)) {
    Logger::Debug("Dropping view '{}'.", view.str());
    session << "DROP VIEW " + quoteIdentifier(view.str()) + ";", now;
  }
  for (const auto& table : allTables(session)) {
    Logger::Debug("Dropping table '{}'.", table.name().str());
    session << "DROP TABLE " + quoteIdentifier(table.name().str()) + ";", now;
  }
}

bool tableExists(Poco::Data::Session& session, const TableName& name) {
  return namedObjectExists(session, "SELECT name FROM sqlite_master WHERE type='table' AND name=?;", name.str());
}

bool triggerExists(Poco::Data::Session& session, const TriggerName& name) {
  return namedObjectExists(session, "SELECT name FROM sqlite_master WHERE type='trigger' AND name=?;", name.str());
}

void vacuum(DatabaseSession& session) {
  const auto guard = DatabaseSessionLockGuard::lockIfUnlocked("SQLite VACUUM", session);
  const fundamentals::ScopeTimer timer("SQLite VACUUM");
  WriteStatement(session) << "VACUUM", now;
}

bool areForeignKeysEnabled(Poco::Data::Session& session) {
  std::int32_t enabled = -1;
  session << "PRAGMA foreign_keys;", into(enabled), now;
  return enabled == 1;
}

void enableForeignKeys(Poco::Data::Session& session, bool enable) {
  refuseInsideTransaction(session, "Cannot change the foreign key status within a transaction.");
  if (enable) {
    session << "PRAGMA foreign_keys = ON;", now;
    Logger::Info("Enabled foreign key constraint checks.");
  } else {
    session << "PRAGMA foreign_keys = OFF;", now;
    Logger::Info("Disabled foreign key constraint checks.");
  }
}

void activateWal(Poco::Data::Session& session) {
  refuseInsideTransaction(session, "Cannot change the journal mode within a transaction.");
  std::string mode;
  session << "PRAGMA journal_mode=WAL;", into(mode), now;
  if (mode != "wal") throw TracedError("Failed to activate the journal mode WAL, current mode '" + mode + "'.");
}

bool isWalActivated(Poco::Data::Session& session) { return journalMode(session) == JournalModes::Wal; }

JournalModes journalMode(Poco::Data::Session& session) {
  std::string mode;
  session << "PRAGMA journal_mode;", into(mode), now;
  for (const auto& entry : journalModeTexts) {
    if (entry.sqlite == mode) return entry.mode;
  }
  throw std::logic_error("Unrecognized JournalModes value: " + mode);
}

bool canChangeJournalMode(Poco::Data::Session& session) {
  const auto mode = journalMode(session);
  return mode != JournalModes::Memory && mode != JournalModes::Off;
}

std::ostream& operator<<(std::ostream& stream, JournalModes mode) {
  return stream << fundamentals::enum_traits::EnumTraits<JournalModes>::toValueName(mode);
}

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<sql_fundamentals::JournalModes>::toValueName(const sql_fundamentals::JournalModes& mode) {
  for (const auto& entry : sql_fundamentals::journalModeTexts) {
    if (entry.mode == mode) return std::string(entry.name);
  }
  throwUnrecognisedConversion("JournalModes", mode);
}

}  // namespace tavrel::fundamentals::enum_traits
