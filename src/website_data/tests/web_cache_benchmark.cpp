// Timings of the web cache: reading a user's cached images from the product database against a
// bare sqlite3 read of the same join, and filling the cache of many releases from the local
// test backend; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "product_storage/tavrel_db.h"
#include "service_message_interchange/privileged_service_interface.h"
#include "sql_fundamentals/client_storage_path.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"
#include "website_data/web_cache_downloader.h"
#include "website_data/web_cache_records.h"

namespace tavrel::website_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using product_storage::tavrel_db::TavrelDb;
using Milliseconds = std::chrono::duration<double, std::milli>;

TAVREL_QT_APPLICATION_FOR_TESTS();

constexpr int readRounds = 5;
constexpr int cachedReleases = 5000;
constexpr int resourcesPerRelease = 4;
constexpr int downloadedReleases = 200;
constexpr std::uint64_t benchmarkUser = 77;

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

class BareDatabase {
public:
  BareDatabase() {
    sqlite3_open(product_storage::tavrel_db::tavrelDatabasePathFileName().string().c_str(), &database_);
  }
  ~BareDatabase() { sqlite3_close(database_); }
  BareDatabase(const BareDatabase&) = delete;
  BareDatabase& operator=(const BareDatabase&) = delete;

  void execute(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database_, sql, -1, &statement, nullptr);
    return statement;
  }

private:
  sqlite3* database_ = nullptr;
};

void fillCachedReleases() {
  BareDatabase database;
  database.execute("BEGIN;");
  database.execute("INSERT INTO Users (id) VALUES (" + std::to_string(benchmarkUser) + ");");
  for (int type = 0; type < resourcesPerRelease; ++type)
    database.execute("INSERT INTO WebCacheResourceTypes (type) VALUES ('image/" + std::to_string(type) + "');");
  for (int release = 0; release < cachedReleases; ++release) {
    const auto key = "'zarn_" + std::to_string(1000000 + release) + "'";
    database.execute("INSERT INTO ReleaseKeys (key) VALUES (" + key + ");");
    database.execute("INSERT INTO WebCache (releaseKey, userId) VALUES (" + key + ", " + std::to_string(benchmarkUser) +
                     ");");
    for (int type = 1; type <= resourcesPerRelease; ++type) {
      database.execute(
          "INSERT INTO WebCacheResources (webCacheId, webCacheResourceTypeId, filename) VALUES ("
          "(SELECT id FROM WebCache WHERE releaseKey = " +
          key + "), " + std::to_string(type) + ", 'image-" + std::to_string(type) + ".png');");
    }
  }
  database.execute("COMMIT;");
}

// The same join, each row's three texts copied out.
std::size_t bareUserResources() {
  BareDatabase database;
  auto* statement = database.prepare(
      "SELECT WebCache.releaseKey, WebCacheResourceTypes.type, WebCacheResources.filename FROM WebCache "
      "LEFT JOIN WebCacheResources ON WebCacheResources.webCacheId = WebCache.id "
      "LEFT JOIN WebCacheResourceTypes ON WebCacheResources.webCacheResourceTypeId = WebCacheResourceTypes.id "
      "WHERE WebCache.userId = ?;");
  sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(benchmarkUser));
  std::vector<std::string> texts;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < 3; ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      texts.emplace_back(text ? text : "");
    }
  }
  sqlite3_finalize(statement);
  return texts.size() / 3;
}

class WebCacheBenchmark : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove_all(sql_fundamentals::clientStoragePath());
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  }
  void TearDown() override { fs::remove_all(sql_fundamentals::clientStoragePath()); }
};

TEST_F(WebCacheBenchmark, AllResourcesOfAUser) {
  fillCachedReleases();
  std::vector<Milliseconds> ours;
  std::vector<Milliseconds> bare;
  for (int round = 0; round < readRounds; ++round) {
    std::size_t rows = 0;
    ours.push_back(timedWork([&] {
      TavrelDb db("benchmark read");
      const auto resources = allWebCacheResources(db.session(), benchmarkUser);
      for (const auto& [key, list] : resources) rows += list.size();
    }));
    EXPECT_EQ(rows, static_cast<std::size_t>(cachedReleases * resourcesPerRelease));
    bare.push_back(timedWork([&] { rows = bareUserResources(); }));
    EXPECT_EQ(rows, static_cast<std::size_t>(cachedReleases * resourcesPerRelease));
  }
  const auto oursMedian = median(ours);
  const auto bareMedian = median(bare);
  std::cout << "allWebCacheResources of " << cachedReleases << " releases x " << resourcesPerRelease
            << " resources: median " << oursMedian.count() << " ms, bare sqlite3 " << bareMedian.count()
            << " ms, ratio " << oursMedian / bareMedian << " over " << readRounds << " rounds\n";
}

TEST_F(WebCacheBenchmark, FillingTheCacheFromTheLocalBackend) {
  test_support::TestBackend backend(test_support::TestBackend::Scheme::Https);
  const std::string image(20000, 'i');
  ResourceUrls images;
  for (int type = 0; type < resourcesPerRelease; ++type) {
    backend.fileRoute("/img/" + std::to_string(type) + ".png", image);
    images["image/" + std::to_string(type)] = backend.url("/img/" + std::to_string(type) + ".png");
  }
  auto manager = http::testing_support::makeTestManager();
  service_message_interchange::PrivilegedServiceInterface privileged;
  const auto root = (test_support::temporaryRoot() / "BenchmarkCache").string();
  int finished = 0;
  int stored = 0;
  {
    WebCacheDownloader downloader(privileged, root, *manager);
    QObject::connect(
        &downloader, &WebCacheDownloader::resourceDownloaded,
        [&](fundamentals::GameReleaseKey, WebCacheDownloaderRequestStatus, std::vector<ResourceInfo> resources) {
          ++finished;
          stored += static_cast<int>(resources.size());
        });
    downloader.setDownloadsEnabled(true);
    const auto elapsed = timedWork([&] {
      for (int release = 0; release < downloadedReleases; ++release) {
        downloader.requestProductResources(
            benchmarkUser, fundamentals::GameReleaseKey(fundamentals::ProductId(std::to_string(2000000 + release))),
            images, fundamentals::nullopt);
      }
      http::testing_support::processEventsUntil(
          [&] {
            downloader.serviceCalls();
            return finished == downloadedReleases;
          },
          5min);
    });
    EXPECT_EQ(finished, downloadedReleases);
    EXPECT_EQ(stored, downloadedReleases * resourcesPerRelease);
    const auto seconds = std::chrono::duration<double>(elapsed).count();
    std::cout << "web cache of " << downloadedReleases << " releases x " << resourcesPerRelease << " images ("
              << image.size() << " bytes each) from the local HTTPS backend: " << seconds << " s, " << stored / seconds
              << " files per second\n";
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tavrel::website_data
