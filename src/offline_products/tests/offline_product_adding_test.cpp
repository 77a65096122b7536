#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "fundamentals/game_release_key.h"
#include "offline_products/mini_manifest.h"
#include "offline_products/offline_product_adding.h"
#include "offline_products/tests/game_folder_files.h"
#include "product_management/installed_products.h"
#include "product_management/product_lock.h"
#include "product_management/product_settings.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"

namespace tavrel::offline_products {
namespace {

using fundamentals::ProductId;
using product_modification::ProductInstallationState;
using product_modification::ProductOperationState;
using testing::HasSubstr;
using testing_support::GameFolder;
using testing_support::writeGame;

product_management::InstalledProducts& registry() { return product_management::InstalledProducts::Instance(); }

// The registry lives for the whole test process: every test uses products of its own.
class OfflineProductAdding : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  AddOfflineProductResult add(const std::string& id, const std::string& folder) {
    MiniManifestContents contents;
    const auto result = addProductInstalledExternally(ProductId(id), folder, contents, session());
    commit();
    return result;
  }
  int rows(const std::string& table, const std::string& condition) {
    return count("SELECT COUNT(*) FROM " + table + " WHERE " + condition + ";");
  }
  std::string state(const std::string& id) {
    int installation = -1;
    int operation = -1;
    session() << "SELECT installation, operation FROM ProductStates WHERE productId = " + id + ";",
        Poco::Data::Keywords::into(installation), Poco::Data::Keywords::into(operation), Poco::Data::Keywords::now;
    return std::to_string(installation) + "/" + std::to_string(operation);
  }
};

TEST_F(OfflineProductAdding, ResultNamesAndTheirErrors) {
  EXPECT_EQ(AddOfflineProductResultToString(AddOfflineProductResult::OverwriteOldProduct), "OverwriteOldProduct");
  std::ostringstream text;
  text << AddOfflineProductResult::NoProductAtPath;
  EXPECT_EQ(text.str(), "NoProductAtPath");
  EXPECT_THROW(AddOfflineProductResultToString(static_cast<AddOfflineProductResult>(5)), std::logic_error);
  std::ostringstream bad;
  EXPECT_THROW(bad << static_cast<AddOfflineProductResult>(7), std::logic_error);
}

TEST_F(OfflineProductAdding, AFolderWithoutGameInfoIsNotStored) {
  GameFolder folder;
  test_support::LogCapture log;
  MiniManifestContents contents;
  const auto check = checkIfCanAddProductInstalledExternally(ProductId("3101"), folder.string(), contents, session());
  EXPECT_EQ(check.status(), AddOfflineProductResult::NoProductAtPath);
  EXPECT_FALSE(check.productState());
  EXPECT_EQ(add("3101", folder.string()), AddOfflineProductResult::NoProductAtPath);
  EXPECT_THAT(log.lines(),
              HasSubstr("Product 3101 will not be stored. Check result: NoProductAtPath, allowOverwrite: true."));
  EXPECT_EQ(rows("Products", "id = 3101"), 0);
}

TEST_F(OfflineProductAdding, ANewGameIsRecordedWithItsDlcsLanguagesStateAndPlayTasks) {
  GameFolder folder;
  writeGame(folder, "3201", "Base", {{"3202", "First DLC"}, {"3203", "Second DLC"}}, R"(,"buildId":7)");

  EXPECT_EQ(add("3201", folder.string()), AddOfflineProductResult::OK);
  EXPECT_EQ(rows("Products", "id = 3201 AND name = 'Base' AND parentId IS NULL"), 1);
  EXPECT_EQ(rows("Products", "parentId = 3201"), 2);
  EXPECT_EQ(rows("Products", "id = 3202 AND name = 'First DLC'"), 1);
  EXPECT_EQ(rows("AvailableLanguages", "productId IN (3201, 3202, 3203) AND buildId = 7"), 3);
  EXPECT_EQ(state("3201"), "1/0");
  EXPECT_EQ(rows("InstalledBaseProducts", "productId = 3201 AND buildId = 7"), 1);
  EXPECT_GE(rows("PlayTasks", "gameReleaseKey = 'zarn_3201'"), 1);
  const auto recorded = registry().product(ProductId("3201"));
  EXPECT_EQ(recorded.installPath(), folder.string());
  EXPECT_EQ(recorded.productBuild.dlcs, (std::set<ProductId>{ProductId("3202"), ProductId("3203")}));

  // The known folder, written with other separators, is the same folder; other spellings are not.
  std::string backslashed = folder.string();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const auto newProduct = registry().product(ProductId("3201"));
  const product_modification::ProductState newState(ProductId("3201"));
  for (const auto& [spelling, expected] : std::vector<std::pair<std::string, AddOfflineProductResult>>{
           {folder.string(), AddOfflineProductResult::ProductAlreadyAdded},
           {backslashed, AddOfflineProductResult::ProductAlreadyAdded},
           {folder.string() + "/", AddOfflineProductResult::OverwriteOldProduct}}) {
    EXPECT_EQ(internals::checkIfProductKnown(ProductId("3201"), spelling, newProduct, newState).status(), expected)
        << spelling;
  }
  MiniManifestContents contents;
  EXPECT_EQ(add("3201", folder.string()), AddOfflineProductResult::ProductAlreadyAdded);
}

TEST_F(OfflineProductAdding, AKnownGameFoundElsewhereMovesThereWithItsNewBuild) {
  GameFolder first("First.app");
  GameFolder second("Second.app");
  writeGame(first, "3301", "Game", {}, R"(,"buildId":7)");
  writeGame(second, "3301", "Game", {}, R"(,"buildId":8)");
  ASSERT_EQ(add("3301", first.string()), AddOfflineProductResult::OK);
  const auto installationId = registry().product(ProductId("3301")).installationId();
  MiniManifestContents::removeFromCache(ProductId("3301"));

  EXPECT_EQ(add("3301", second.string()), AddOfflineProductResult::OverwriteOldProduct);
  const auto moved = registry().product(ProductId("3301"));
  EXPECT_EQ(moved.installPath(), second.string());
  EXPECT_EQ(moved.productBuild.buildId, 8u);
  EXPECT_EQ(moved.installationId(), installationId);
  EXPECT_EQ(rows("InstalledBaseProducts", "productId = 3301 AND buildId = 8"), 1);
}

TEST_F(OfflineProductAdding, AProductToInstallWaitsForTheLatestBuildOnItsBranch) {
  GameFolder folder;
  writeGame(folder, "3401", "Game", {{"3402", "DLC"}});
  MiniManifestContents contents(folder.string(), ProductId("3401"), true);

  EXPECT_EQ(addProductToInstall(contents, std::string("beta"), std::string("secret"), session()),
            AddOfflineProductResult::OK);
  commit();
  EXPECT_EQ(state("3401"), "9/1");
  EXPECT_EQ(rows("AvailableLanguages", "productId IN (3401, 3402) AND buildId = 0"), 2);
  EXPECT_EQ(rows("AvailableLanguages", "productId IN (3401, 3402) AND buildId IS NULL"), 0);
  EXPECT_EQ(rows("BaseModificationTargets", "productId = 3401 AND buildId = 0 AND branch = 'beta'"), 1);
  const auto settings =
      product_management::ProductSettings::storedSettingsOrDefault(fundamentals::GameReleaseKey(ProductId("3401")));
  EXPECT_EQ(settings.selectedBranch, std::string("beta"));
  EXPECT_EQ(settings.branchPassword, std::string("secret"));
  EXPECT_FALSE(registry().hasProduct(ProductId("3401")));
}

TEST_F(OfflineProductAdding, AProductToInstallLeavesAKnownProductAsItWas) {
  GameFolder installed("Installed.app");
  GameFolder other("Other.app");
  writeGame(installed, "3501", "Game", {}, R"(,"buildId":7)");
  writeGame(other, "3501", "Game");
  ASSERT_EQ(add("3501", installed.string()), AddOfflineProductResult::OK);
  const int changes = totalChanges();

  MiniManifestContents contents(other.string(), ProductId("3501"), true);
  EXPECT_EQ(addProductToInstall(contents, std::string("beta"), fundamentals::nullopt, session()),
            AddOfflineProductResult::OverwriteOldProduct);
  commit();
  EXPECT_EQ(totalChanges(), changes);
  EXPECT_EQ(state("3501"), "1/0");
  EXPECT_EQ(rows("BaseModificationTargets", "productId = 3501"), 0);
  EXPECT_EQ(
      product_management::ProductSettings::storedSettingsOrDefault(fundamentals::GameReleaseKey(ProductId("3501")))
          .selectedBranch,
      fundamentals::nullopt);
}

TEST_F(OfflineProductAdding, AStoreThatFailsLeavesNothingWritten) {
  // The product is recorded as a DLC, so its installed product is refused after the languages,
  // the state and the play tasks were written.
  session() << "INSERT INTO Products (id, name, parentId) VALUES (3601, 'DLC', NULL), (3600, 'Base', NULL);",
      Poco::Data::Keywords::now;
  session() << "UPDATE Products SET parentId = 3600 WHERE id = 3601;", Poco::Data::Keywords::now;
  commit();
  GameFolder folder;
  writeGame(folder, "3601", "Game", {}, R"(,"buildId":7)");
  test_support::LogCapture log;
  EXPECT_EQ(add("3601", folder.string()), AddOfflineProductResult::UnknownError);
  EXPECT_THAT(log.lines(), HasSubstr("Failed to serialize product 3601 while adding from external source."));
  EXPECT_EQ(rows("AvailableLanguages", "productId = 3601"), 0);
  EXPECT_EQ(rows("ProductStates", "productId = 3601"), 0);
  EXPECT_EQ(rows("PlayTasks", "gameReleaseKey = 'zarn_3601'"), 0);
  EXPECT_FALSE(registry().hasProduct(ProductId("3601")));

  // A product locked by another task is not stored either.
  GameFolder locked("Locked.app");
  writeGame(locked, "3602", "Game", {}, R"(,"buildId":7)");
  const auto lock = product_management::ProductLocker::Instance().lock(ProductId("3602"), "another task");
  EXPECT_EQ(add("3602", locked.string()), AddOfflineProductResult::UnknownError);
  EXPECT_EQ(rows("Products", "id = 3602"), 0);
}

}  // namespace
}  // namespace tavrel::offline_products
