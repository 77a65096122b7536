// Timings of the older product details in the product database against bare SQLite calls on the
// same rows; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "product_storage/tavrel_db.h"
#include "service_library/environment_settings.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/language_rows.h"
#include "website_data_legacy/product_details_download.h"
#include "website_data_legacy/product_details_storage.h"

namespace tavrel::website_data_legacy {
namespace {

using fundamentals::ProductId;
using fundamentals::language::Language;
using product_storage::tavrel_db::TavrelDb;
using Milliseconds = std::chrono::duration<double, std::milli>;

TAVREL_QT_APPLICATION_FOR_TESTS();

constexpr int benchmarkRounds = 5;
constexpr int benchmarkProducts = 1000;
constexpr std::uint64_t firstBenchmarkProduct = 1000000;

template <typename Work>
Milliseconds timedWork(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

Milliseconds median(std::vector<Milliseconds> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void reportRatio(const char* what, const std::vector<Milliseconds>& ours, const std::vector<Milliseconds>& bare) {
  const auto oursMedian = median(ours);
  const auto bareMedian = median(bare);
  std::cout << what << ": median " << oursMedian.count() << " ms, bare sqlite3 " << bareMedian.count() << " ms, ratio "
            << oursMedian / bareMedian << " over " << ours.size() << " rounds\n";
}

ProductDetails fullBenchmarkRecord(std::uint64_t id) {
  ProductDetails details(ProductId(id), Language("en-US"), ProductDetails::now());
  details.title = "Benchmark game";
  details.links = R"({"store":"https://store.example/game"})";
  details.images = R"({"icon":"https://images.example/icon.png","logo":"https://images.example/logo.png"})";
  details.availableLanguages = R"({"en-US":"English","de-DE":"Deutsch","fr-FR":"Français"})";
  details.downloads = R"({"installers":[{"id":"installer_mac_en","name":"Game","files":[{"id":"en1mac1"}]}]})";
  details.dlcDownloads = "[]";
  details.relatedProducts = R"([{"id":1},{"id":2}])";
  details.dlcs = R"({"products":[{"id":3}]})";
  details.screenshots = R"([{"image_id":"abc"}])";
  details.videos = "[]";
  details.changelog = "<p>Fixed things.</p>";
  details.isPreorder = false;
  details.releaseDate = "2020-01-01T00:00:00+0000";
  details.description = "A game used to time the storage.";
  details.slug = "benchmark_game";
  details.contentSystemCompatibility = R"({"windows":true,"osx":true,"gnu-linux":false})";
  return details;
}

int benchmarkIsProduction() { return service_library::EnvironmentSettings::IsProduction() ? 1 : 0; }

class BareSqlite {
public:
  BareSqlite() { sqlite3_open(product_storage::tavrel_db::tavrelDatabasePathFileName().string().c_str(), &database_); }
  ~BareSqlite() { sqlite3_close(database_); }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database_, sql, -1, &statement, nullptr);
    return statement;
  }
  void execute(const char* sql) { sqlite3_exec(database_, sql, nullptr, nullptr, nullptr); }

private:
  sqlite3* database_ = nullptr;
};

void bindText(sqlite3_stmt* statement, int index, const fundamentals::Optional<std::string>& text) {
  if (text) {
    sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

void runStep(sqlite3_stmt* statement) {
  sqlite3_step(statement);
  sqlite3_reset(statement);
}

// The same statements as the record's write, prepared once, in one transaction.
void bareInserts(const std::vector<ProductDetails>& records, int languageId) {
  BareSqlite database;
  auto* product = database.prepare("INSERT OR IGNORE INTO Products (id) VALUES (?);");
  auto* limited = database.prepare(
      "INSERT OR REPLACE INTO LimitedDetails (productId, languageId, is_production, stored_at, title, links, images) "
      "VALUES (?, ?, ?, ?, ?, ?, ?);");
  auto* select =
      database.prepare("SELECT id FROM LimitedDetails WHERE productId = ? AND is_production = ? AND languageId = ?;");
  auto* full = database.prepare(
      "INSERT OR REPLACE INTO Details (limitedDetailsId, availableLanguages, downloads, dlcDownloads, relatedProducts, "
      "dlcs, screenshots, videos, changelog, isPreorder, releaseDate, description, slug, contentSystemCompatibility) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
  database.execute("BEGIN;");
  for (const auto& details : records) {
    const auto id = static_cast<sqlite3_int64>(details.productId.asNumber());
    sqlite3_bind_int64(product, 1, id);
    runStep(product);
    sqlite3_bind_int64(limited, 1, id);
    sqlite3_bind_int(limited, 2, languageId);
    sqlite3_bind_int(limited, 3, benchmarkIsProduction());
    sqlite3_bind_int64(limited, 4,
                       std::chrono::duration_cast<std::chrono::minutes>(details.storedAt.time_since_epoch()).count());
    bindText(limited, 5, details.title);
    bindText(limited, 6, details.links);
    bindText(limited, 7, details.images);
    runStep(limited);
    sqlite3_bind_int64(select, 1, id);
    sqlite3_bind_int(select, 2, benchmarkIsProduction());
    sqlite3_bind_int(select, 3, languageId);
    sqlite3_step(select);
    const auto detailsId = sqlite3_column_int64(select, 0);
    sqlite3_reset(select);
    sqlite3_bind_int64(full, 1, detailsId);
    int column = 2;
    for (const auto* text :
         {&details.availableLanguages, &details.downloads, &details.dlcDownloads, &details.relatedProducts,
          &details.dlcs, &details.screenshots, &details.videos, &details.changelog}) {
      bindText(full, column++, *text);
    }
    sqlite3_bind_int(full, column++, *details.isPreorder ? 1 : 0);
    for (const auto* text :
         {&details.releaseDate, &details.description, &details.slug, &details.contentSystemCompatibility}) {
      bindText(full, column++, *text);
    }
    runStep(full);
  }
  database.execute("COMMIT;");
  for (auto* statement : {product, limited, select, full}) sqlite3_finalize(statement);
}

// Every column of each product's view row, read as text.
void bareReads(int languageId) {
  BareSqlite database;
  auto* select = database.prepare(
      "SELECT * FROM [Product Details View] WHERE productId = ? AND is_production = ? AND languageId = ?;");
  std::size_t bytes = 0;
  for (int index = 0; index < benchmarkProducts; ++index) {
    sqlite3_bind_int64(select, 1, static_cast<sqlite3_int64>(firstBenchmarkProduct + index));
    sqlite3_bind_int(select, 2, benchmarkIsProduction());
    sqlite3_bind_int(select, 3, languageId);
    if (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(select); ++column) {
        if (const auto* text = sqlite3_column_text(select, column))
          bytes += std::string(reinterpret_cast<const char*>(text)).size();
      }
    }
    sqlite3_reset(select);
  }
  sqlite3_finalize(select);
  ASSERT_GT(bytes, 0u);
}

class ProductDetailsBenchmark : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::remove_all(sql_fundamentals::clientStoragePath());
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    for (int index = 0; index < benchmarkProducts; ++index) {
      records_.push_back(fullBenchmarkRecord(firstBenchmarkProduct + index));
      products_.insert(records_.back().productId);
    }
    TavrelDb db("language id");
    languageId_ = sql_fundamentals::readLanguageId(db.session(), Language("en-US"));
  }
  void TearDown() override { std::filesystem::remove_all(sql_fundamentals::clientStoragePath()); }

  // As the download stores its records: under one write lock.
  void storeAll() {
    TavrelDb db("benchmark store");
    const sql_fundamentals::DatabaseSessionLockGuard lock("benchmark store", db.session());
    for (const auto& details : records_) db.session() << details;
  }

  std::vector<ProductDetails> records_;
  std::set<ProductId> products_;
  int languageId_ = 0;
};

TEST_F(ProductDetailsBenchmark, StoringAThousandFullRecords) {
  std::vector<Milliseconds> ours;
  std::vector<Milliseconds> bare;
  for (int round = 0; round < benchmarkRounds; ++round) {
    ours.push_back(timedWork([this] { storeAll(); }));
    bare.push_back(timedWork([this] { bareInserts(records_, languageId_); }));
  }
  reportRatio("Storing 1000 full product details records", ours, bare);
}

TEST_F(ProductDetailsBenchmark, GetManyOfAThousandAnsweredFromTheDatabase) {
  storeAll();
  auto manager = http::testing_support::makeTestManager();
  fundamentals::AbortSignal abort;
  std::vector<Milliseconds> ours;
  std::vector<Milliseconds> bare;
  for (int round = 0; round < benchmarkRounds; ++round) {
    ours.push_back(timedWork([&] {
      const auto result = getManyProductDetails(*manager, abort, products_, Language("en-US"), false, "benchmark");
      ASSERT_EQ(result.size(), records_.size());
    }));
    bare.push_back(timedWork([this] { bareReads(languageId_); }));
  }
  reportRatio("getManyProductDetails of 1000 products from the database", ours, bare);
}

}  // namespace
}  // namespace tavrel::website_data_legacy
