#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <Poco/JSON/Object.h>

#include "content_system/tests/retrieval_backend.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "http/tests/http_test_support.h"
#include "offline_products/mini_manifest.h"
#include "offline_products/offline_games.h"
#include "offline_products/tests/game_folder_files.h"
#include "product_management/installed_products.h"
#include "product_management/tests/product_database_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "website_data_legacy/product_details.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::offline_products {
namespace {

using fundamentals::ProductId;
using fundamentals::language::Language;
using product_management::InstalledProduct;
using testing::HasSubstr;
using testing_support::GameFolder;
using testing_support::writeGame;

product_management::InstalledProducts& installedGames() { return product_management::InstalledProducts::Instance(); }

// The registry lives for the whole test process: every test uses products of its own.
class OfflineGames : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  OfflineGamesAdder adder(bool accept = true) {
    return OfflineGamesAdder(abort_, [this, accept](const InstalledProduct& product, const MiniManifestContents&) {
      added_.push_back(product.productId().str());
      return accept;
    });
  }
  int rows(const std::string& table, const std::string& condition) {
    commit();
    return count("SELECT COUNT(*) FROM " + table + " WHERE " + condition + ";");
  }
  std::string state(const std::string& id) {
    commit();
    int installation = -1;
    int operation = -1;
    session() << "SELECT installation, operation FROM ProductStates WHERE productId = " + id + ";",
        Poco::Data::Keywords::into(installation), Poco::Data::Keywords::into(operation), Poco::Data::Keywords::now;
    return std::to_string(installation) + "/" + std::to_string(operation);
  }
  // Makes the database refuse rows of `table` for the product, as a failing disk would.
  void refuseWrites(const std::string& table, const std::string& productId) {
    session() << "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
                     " WHEN NEW.productId = " + productId + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
        Poco::Data::Keywords::now;
    commit();
  }

  fundamentals::AbortSignal abort_;
  std::vector<std::string> added_;
};

TEST_F(OfflineGames, AScanAddsEachUnknownGameOnceWithItsDlcs) {
  test_support::TemporaryFolder root;
  const auto a = root.path() / "A.app";
  const auto b = root.path() / "B.app";
  const auto c = root.path() / "sub" / "C.app";
  for (const auto& [path, id] : {std::pair{a, "4101"}, {b, "4103"}, {c, "4104"}}) {
    std::filesystem::create_directories(path / "Contents" / "Resources");
    test_support::writeTextFile(path / "Contents" / "Resources" / ("zarngame-" + std::string(id) + ".info"),
                                testing_support::gameInfo(id, "Game " + std::string(id)));
    test_support::writeTextFile(path / "bin" / "game", "#!/bin/sh\n");
  }
  test_support::writeTextFile(a / "Contents" / "Resources" / "zarngame-4102.info",
                              testing_support::dlcInfo("4102", "4101", "DLC"));

  auto scanner = adder();
  const auto result = scanner.scanDirectory(root.string(), 0);
  EXPECT_TRUE(result.isSuccess());
  EXPECT_EQ(result.getCount(), 3u);
  EXPECT_THAT(added_, testing::UnorderedElementsAre("4101", "4103", "4104"));
  EXPECT_EQ(rows("Products", "id = 4102 AND parentId = 4101"), 1);
  EXPECT_EQ(state("4101"), "1/0");
  EXPECT_EQ(installedGames().product(ProductId("4104")).installPath(), c.string());

  // Known games are not added again; importing one fails.
  test_support::LogCapture log;
  EXPECT_EQ(scanner.scanDirectory(root.string(), 0).getCount(), 0u);
  EXPECT_THAT(log.lines(), HasSubstr("Product 4101 present in the database."));
  EXPECT_FALSE(scanner.importGame(a.string(), 0).isSuccess());
}

TEST_F(OfflineGames, AGameFolderItselfCanBeScannedAndAnAbortedScanCountsNothing) {
  GameFolder folder;
  writeGame(folder, "4201", "Game");
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  const auto aborted = adder().scanDirectory(folder.string(), 0);
  EXPECT_FALSE(aborted.isSuccess());
  EXPECT_EQ(aborted.getCount(), 0u);
  abort_.reset();

  const auto result = adder().scanDirectory(folder.string(), 0);
  EXPECT_TRUE(result.isSuccess());
  EXPECT_EQ(result.getCount(), 1u);
}

TEST_F(OfflineGames, ARefusingCallbackOrAFailedRecordingIsAnUnknownError) {
  GameFolder refused("Refused.app");
  writeGame(refused, "4301", "Game");
  test_support::LogCapture log;
  EXPECT_EQ(adder(false).addOfflineProduct(refused.string(), 0), AddOfflineProductResult::UnknownError);
  EXPECT_THAT(log.lines(), HasSubstr("Error during adding offline game 4301 to the database."));
  EXPECT_TRUE(installedGames().hasProduct(ProductId("4301")));

  // A recording that fails part-way leaves none of its records.
  GameFolder failing("Failing.app");
  writeGame(failing, "4302", "Game", {{"4303", "DLC"}}, R"(,"buildId":7)");
  refuseWrites("InstalledBaseProducts", "4302");
  EXPECT_EQ(adder().addOfflineProduct(failing.string(), 0), AddOfflineProductResult::UnknownError);
  EXPECT_THAT(log.lines(), HasSubstr("Failed adding offline product '4302'"));
  EXPECT_EQ(rows("Products", "id IN (4302, 4303)"), 0);
  EXPECT_EQ(rows("ProductStates", "productId = 4302"), 0);
  EXPECT_EQ(rows("AvailableLanguages", "productId = 4302"), 0);
  EXPECT_FALSE(installedGames().hasProduct(ProductId("4302")));

  GameFolder empty("Empty.app");
  EXPECT_EQ(adder().addOfflineProduct(empty.string(), 0), AddOfflineProductResult::NoProductAtPath);
}

TEST_F(OfflineGames, StoreDetailsOfAnOfflineGameNameItAsAMacGame) {
  GameFolder folder;
  writeGame(folder, "4401", "Offline Title");
  const MiniManifestContents contents(folder.string(), ProductId("4401"), true);
  const auto details =
      synthesiseProductDetailsForOfflineProduct(InstalledProduct(ProductId("4401")), Language("en-US"), contents);
  const auto json = details.asJson();
  EXPECT_EQ(json->getValue<std::string>("id"), "4401");
  EXPECT_EQ(json->getValue<std::string>("title"), "Offline Title");
  EXPECT_EQ(json->getValue<std::string>("game_type"), "game");
}

class ExternalChanges : public OfflineGames {
protected:
  // Product `id` recorded from a folder whose game info names build 7, with one installed file.
  void recordGame(const std::string& id, const std::vector<std::pair<std::string, std::string>>& dlcs = {}) {
    writeGame(folder_, id, "Game", dlcs, R"(,"buildId":7)");
    ASSERT_EQ(adder().addOfflineProduct(folder_.string(), 0), AddOfflineProductResult::OK);
    session() << "INSERT INTO GameFiles (installPath, productId, hash, fileAttribute) VALUES ('bin/game', " + id +
                     ", 'x', 0);",
        Poco::Data::Keywords::now;
    commit();
  }

  GameFolder folder_;
};

TEST_F(ExternalChanges, APatchedGameTakesItsNewBuildAndBecomesOffline) {
  recordGame("4501");
  writeGame(folder_, "4501", "Game", {}, R"(,"buildId":8)");

  EXPECT_TRUE(processGamePatchedExternallyCommand(ProductId("4501")));
  EXPECT_EQ(state("4501"), "2/0");
  EXPECT_EQ(rows("GameFiles", "productId = 4501"), 0);
  EXPECT_EQ(rows("AvailableLanguages", "productId = 4501 AND buildId = 8"), 1);
  const auto product = installedGames().product(ProductId("4501"));
  EXPECT_EQ(product.productBuild.buildId, 8u);
  EXPECT_EQ(product.settings.selectedBuildId, fundamentals::nullopt);
}

TEST_F(ExternalChanges, AnInstalledDlcIsAddedWhenTheGameInfoListsIt) {
  recordGame("4601");
  test_support::LogCapture log;
  EXPECT_FALSE(processDlcInstalledCommand(ProductId("4601"), ProductId("4602")));
  EXPECT_THAT(log.lines(), HasSubstr("Mini-manifest parsing error 4601. No valid mini-manifest for DLC 4602."));
  EXPECT_EQ(rows("GameFiles", "productId = 4601"), 1);
  EXPECT_EQ(state("4601"), "1/0");

  folder_.write("zarngame-4602.info", testing_support::dlcInfo("4602", "4601", "DLC"));
  EXPECT_TRUE(processDlcInstalledCommand(ProductId("4601"), ProductId("4602")));
  EXPECT_TRUE(installedGames().product(ProductId("4601")).productBuild.dlcs.contains(ProductId("4602")));
}

TEST_F(ExternalChanges, AChangeThatCannotBeRecordedLeavesEverythingAsItWas) {
  test_support::LogCapture log;
  EXPECT_FALSE(processGamePatchedExternallyCommand(ProductId("4701")));
  EXPECT_THAT(log.lines(), HasSubstr("Product 4701 not found."));

  recordGame("4702");
  writeGame(folder_, "4702", "Game", {}, R"(,"buildId":8)");
  refuseWrites("ProductStates", "4702");
  EXPECT_FALSE(processGamePatchedExternallyCommand(ProductId("4702")));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to update DB for externally patched product 4702."));
  EXPECT_EQ(rows("GameFiles", "productId = 4702"), 1);
  EXPECT_EQ(rows("AvailableLanguages", "productId = 4702 AND buildId = 8"), 0);
  EXPECT_EQ(state("4702"), "1/0");
  EXPECT_EQ(installedGames().product(ProductId("4702")).productBuild.buildId, 7u);

  // Without a stored state the change is refused too.
  session() << "DROP TRIGGER refuse_ProductStates; DELETE FROM ProductStates WHERE productId = 4702;",
      Poco::Data::Keywords::now;
  commit();
  EXPECT_FALSE(processGamePatchedExternallyCommand(ProductId("4702")));
  EXPECT_EQ(rows("GameFiles", "productId = 4702"), 1);
}

class SingleGameImport : public OfflineGames {
protected:
  // Build 9 of product `id` listing seven game files "a" to "g".
  void serveBuild(const std::string& id) {
    const auto depot = server_.publishDepot(paths_);
    const auto manifest = server_.publishManifest(
        R"({"baseProductId": ")" + id + R"(", "installDirectory": "Game", "products": [{"productId": ")" + id +
        R"(", "name": "Game"}], "depots": [)" +
        content_system::testing_support::RetrievalBackend::productDepot(id, depot, R"(["en-US"])") + "]}");
    server_.serveBuilds(id, {server_.build(9, manifest)});
  }
  ProductInstalledExternally import(const std::string& id, const GameFolder& folder, MiniManifestContents& contents) {
    auto result = http::testing_support::runOffMainThread([&] {
      return ProductImportation(server_.manager(), abort_)
          .singleProduct(folder.string(), ProductId(id), Language("en-US"), "Title", contents, session(), access_);
    });
    commit();
    return result;
  }

  std::vector<std::string> paths_{"a", "b", "c", "d", "e", "f", "g"};
  content_system::testing_support::RetrievalBackend server_;
  content_system::testing_support::NoAdvancedAccess access_;
};

TEST_F(SingleGameImport, AGameInfoWithoutBuildTakesTheBuildAnInstallationWould) {
  serveBuild("4801");
  GameFolder folder;
  writeGame(folder, "4801", "Game");
  MiniManifestContents contents;
  const auto result = import("4801", folder, contents);
  EXPECT_EQ(result.status(), AddOfflineProductResult::OK);
  EXPECT_EQ(result.newProduct().productBuild.buildId, 9u);
  EXPECT_EQ(contents.buildId, 9u);

  GameFolder other("Other.app");
  writeGame(other, "4802", "Other");
  // A folder holding another game, and none of the product's files, does not hold the product.
  EXPECT_EQ(import("4801", other, contents).status(), AddOfflineProductResult::NoProductAtPath);
}

TEST_F(SingleGameImport, AKnownProductIsRecognisedByItsFiles) {
  serveBuild("4901");
  GameFolder folder;
  writeGame(folder, "4901", "Game", {}, R"(,"buildId":7)");
  ASSERT_EQ(adder().addOfflineProduct(folder.string(), 0), AddOfflineProductResult::OK);
  for (const auto& path : paths_) test_support::writeTextFile(folder.path() / path, "x");

  MiniManifestContents contents;
  const auto result = import("4901", folder, contents);
  EXPECT_EQ(result.status(), AddOfflineProductResult::OK);
  EXPECT_EQ(result.newProduct().productBuild.buildId, 9u);
  EXPECT_EQ(result.productState()->installationState(),
            product_modification::ProductInstallationState::updatingUnplayable);
  EXPECT_EQ(contents.name, "Title");
  EXPECT_EQ(state("4901"), "4/5");
  EXPECT_EQ(rows("AvailableLanguages", "productId = 4901 AND buildId = 9"), 1);

  GameFolder empty("Empty.app");
  EXPECT_EQ(import("4901", empty, contents).status(), AddOfflineProductResult::NoProductAtPath);
}

}  // namespace
}  // namespace tavrel::offline_products
