#pragma once
// Product database files as older clients left them, at the place the product database opens,
// and the new database of version 39 that the forms of that version and every upgrade are
// compared with (see schema_history.h).
//
//   writeDatabaseOfVersion(12);
//   createOrUpgradeTavrelDbIfNeeded();                 // Upgraded

#include <filesystem>
#include <map>
#include <string>

#include "product_storage/tavrel_db.h"
#include "product_storage/tests/schema_description.h"
#include "product_storage/tests/schema_history.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_session.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_storage::test_support {

// A new database of version 39, made once per test process, as the reference of the forms that
// version 39 still has and of the schema every upgrade must reach.
inline Poco::Data::Session& referenceDatabase() {
  static ::tavrel::test_support::TemporaryFolder folder;
  static sql_fundamentals::DatabaseSession session = [] {
    sql_fundamentals::DatabaseSession created("reference", folder.string() + "/reference.db",
                                              tavrel_db::tavrelDbBusyTimeout);
    tavrel_db::sql::internals::create(created);
    if (created.isTransaction()) created.commit();
    return created;
  }();
  return session;
}

inline const std::map<std::string, std::string>& currentForms() {
  static const std::map<std::string, std::string> forms = [] {
    std::map<std::string, std::string> read;
    auto rows = queryRows(referenceDatabase(), "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL;");
    for (std::size_t row = 0; row < rows.rowCount(); ++row) {
      read.emplace(text(rows, row, "name"), text(rows, row, "sql"));
    }
    return read;
  }();
  return forms;
}

// The product database file as a client of `version` left it.
inline void writeDatabaseOfVersion(unsigned version) {
  std::filesystem::create_directories(sql_fundamentals::clientStoragePath());
  sql_fundamentals::DatabaseSession session("old client", tavrel_db::tavrelDatabasePathFileName().string(),
                                            tavrel_db::tavrelDbBusyTimeout);
  buildDatabaseOfVersion(session, version, currentForms());
}

}  // namespace tavrel::product_storage::test_support
