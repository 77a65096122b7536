// Timings of installed-product records on the product database; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include <gtest/gtest.h>

#include "product_management/installed_product.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"

namespace tavrel::product_management {
namespace {

using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int installedGames = 500;
constexpr std::uint64_t firstGame = 5000;

Milliseconds timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

// Games with two DLCs each, a cloud-saves and an overlay part and protected branch passwords.
void storeGames(sql_fundamentals::DatabaseSession& session) {
  const fundamentals::language::Language english("en-US");
  const auto languageId = sql_fundamentals::readLanguageId(session, english);
  for (std::uint64_t game = firstGame; game < firstGame + installedGames; ++game) {
    const fundamentals::ProductId id(game);
    session << "INSERT INTO Products (id) VALUES (?);", bind(game), now;
    session << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (?, 1, ?);", bind(game),
        bind(languageId), now;
    ProductSettings settings{fundamentals::GameReleaseKey(id)};
    settings.selectedBranch = "beta";
    settings.branchPassword = "branch-password";
    ProductConfiguration configuration(
        id, CloudSavesConfiguration(id, {CloudSavesLocation("saves", "<?INSTALL?>/saves", QRegularExpression())}, true),
        OverlayConfiguration(id, true, OverlayInjectionMethod("default"), {OverlayFlag("flag")}),
        InstallationConfiguration(id, true, {}));
    InstalledProduct record(
        ProductBuildIdentification(id, 1u, {fundamentals::ProductId(game * 10), fundamentals::ProductId(game * 10 + 1)},
                                   english, fundamentals::nullopt, fundamentals::nullopt),
        2, "/games/" + std::to_string(game), settings, configuration, fundamentals::nullopt);
    session << record;
  }
}

TEST(InstalledProductsBenchmark, StoringAndLoadingInstalledGames) {
  std::filesystem::remove_all(sql_fundamentals::clientStoragePath());
  product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  const auto storing = timed([] {
    product_storage::tavrel_db::TavrelDb db("benchmark store");
    storeGames(db.session());
  });
  std::vector<InstalledProduct> loaded;
  const auto loading = timed([&] {
    product_storage::tavrel_db::TavrelDb db("benchmark load");
    loaded = sql_fundamentals::allEntries<InstalledProduct>(db.session());
  });
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(installedGames));
  std::cout << "storing " << installedGames << " installed games: " << storing.count() << " ms\n"
            << "loading them all: " << loading.count() << " ms\n";
}

}  // namespace
}  // namespace tavrel::product_management
