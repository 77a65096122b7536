#pragma once
// The product database's tables for the tests of the shared record types (users, release keys,
// library, licences, purchase dates, play tasks, products, experiments): a file made by the
// product database's own creation code, so the records meet the real schema with its
// constraints and triggers.
//
//   test_support::TemporaryFolder folder;
//   DatabaseSession session = openProductTables(folder.string() + "/product.db");
//   session << UserSerialization(7);
//
//   class LibraryReleaseTest : public test_fixtures::ProductTablesTest {};   // the same, per test

#include <chrono>
#include <string>

#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals::test_fixtures {

// A session on the product database's busy time-out with foreign keys enforced, as the product
// database opens its sessions. Creates the schema when the file does not have it yet.
inline DatabaseSession openProductTables(const std::string& path, const std::string& name = "product tables") {
  DatabaseSession session(name, path, product_storage::tavrel_db::tavrelDbBusyTimeout);
  if (!tableExists(session, "Users")) {
    product_storage::tavrel_db::sql::internals::create(session);
    if (session.isTransaction()) session.commit();
  }
  enableForeignKeys(session, true);
  return session;
}

// A fresh product database in a temporary folder for each test.
class ProductTablesTest : public ::testing::Test {
protected:
  int rowsIn(const std::string& table) {
    int count = 0;
    session << "SELECT COUNT(*) FROM " + table + ";", Poco::Data::Keywords::into(count), Poco::Data::Keywords::now;
    return count;
  }

  test_support::TemporaryFolder folder;
  DatabaseSession session = openProductTables(folder.string() + "/product.db");
};

}  // namespace tavrel::sql_fundamentals::test_fixtures
