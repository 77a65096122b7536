#pragma once
// A fresh product database "tavrel-2.0.db" in the test process's storage folder for each test,
// made by the client's own start-up code, with one `TavrelDb` transaction open on it and the
// game-data announcements collected.
//
//   class ProductSettingsTest : public test_fixtures::ProductDatabaseTest {};
//   session() << settings;
//   EXPECT_EQ(announced(), (Announcements{{"zarn_7", GameDataChangedReason::ProductSettingsChanged}}));
//
// `ProductDatabase` is the same for a fixture that has another base test already.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include "communication/message_queues.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_session.h"

namespace tavrel::product_management::test_fixtures {

using Announcements = std::vector<std::pair<std::string, client_base::GameDataChangedReason>>;

class ProductDatabase {
public:
  ProductDatabase() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    db_ = std::make_unique<product_storage::tavrel_db::TavrelDb>("product management test");
    queue_ = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
  }

  ProductDatabase(const ProductDatabase&) = delete;
  ProductDatabase& operator=(const ProductDatabase&) = delete;
  ~ProductDatabase() {
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
    db_.reset();
    removeDatabase();
  }

  sql_fundamentals::DatabaseSession& session() { return db_->session(); }

  // Commits what the test wrote, so that other transactions see it.
  void commit() {
    db_->release();
    db_->reacquire();
  }

  int count(const std::string& sql) {
    int rows = 0;
    session() << sql, Poco::Data::Keywords::into(rows), Poco::Data::Keywords::now;
    return rows;
  }

  // Rows written through this connection so far; unchanged by a store that writes nothing.
  int totalChanges() { return count("SELECT total_changes();"); }

  // The `Products` and `ProductConfiguration` rows the parts of a product's configuration hang on.
  void addConfigurationRow(std::uint64_t productId) {
    session() << "INSERT OR IGNORE INTO Products (id) VALUES (?);", Poco::Data::Keywords::bind(productId),
        Poco::Data::Keywords::now;
    session() << "INSERT INTO ProductConfiguration (productId, createdAt) VALUES (?, '2024-01-01 00:00:00');",
        Poco::Data::Keywords::bind(productId), Poco::Data::Keywords::now;
  }

  // The announcements made since the last call, one per key and reason.
  Announcements announced() {
    Announcements result;
    while (auto event = queue_->tryPop()) {
      for (const auto& key : event->keys) {
        for (const auto reason : event->reasons) result.emplace_back(key.str(), reason);
      }
    }
    return result;
  }

private:
  static void removeDatabase() {
    const std::filesystem::path file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  std::unique_ptr<product_storage::tavrel_db::TavrelDb> db_;
  std::shared_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
};

class ProductDatabaseTest : public ::testing::Test, public ProductDatabase {};

}  // namespace tavrel::product_management::test_fixtures
