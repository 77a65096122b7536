#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/constants.h"
#include "offline_products/mini_manifest.h"
#include "product_management/installed_products.h"
#include "product_management/product_lock.h"
#include "product_management/tests/product_database_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "user_library/screenshot_location.h"

namespace tavrel::user_library {
namespace {

using fundamentals::ProductId;
using testing::HasSubstr;
using testing::Not;

class ScreenshotLocationTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  // An installed game in its own folder; without a name no game info file is written.
  void install(const std::string& id, const fundamentals::Optional<std::string>& name) {
    const auto folder = games_.path() / id;
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "Contents/Resources");
    std::ofstream(folder / "bin/game") << "#!/bin/sh\n";
    std::filesystem::permissions(folder / "bin/game", std::filesystem::perms::owner_all);
    if (name) {
      std::ofstream(folder / "Contents/Resources" / ("zarngame-" + id + ".info"))
          << R"({"gameId":)" << id << R"(,"rootGameId":")" << id << R"(","name":")" << *name
          << R"(","language":"English","playTasks":[{"type":"FileTask","path":"bin/game","isPrimary":true,"category":"game"}]})";
    }
    offline_products::MiniManifestContents::removeFromCache(ProductId(id));
    const ProductId productId(id);
    auto lock = product_management::ProductLocker::Instance().lock(productId, "screenshot test");
    product_management::InstalledProduct record(
        product_management::ProductBuildIdentification(productId, 5u, {}, fundamentals::language::Language("en-US"),
                                                       fundamentals::nullopt, 6u),
        2, folder.string(), product_management::ProductSettings(fundamentals::GameReleaseKey(productId)),
        product_management::ProductConfiguration(productId), std::chrono::sys_seconds(std::chrono::seconds(1000)));
    product_management::InstalledProducts::Instance().store(record, lock);
  }

  test_support::TemporaryFolder games_;
};

TEST_F(ScreenshotLocationTest, InstalledGamesGetAFolderNamedAfterTheirProductName) {
  test_support::LogCapture log;
  install("4101", std::string("Doom: Part 1/2"));
  const auto location = screenshotLocation(ProductId("4101"));
  ASSERT_EQ(fundamentals::constants::defaultScreenshotsPath() + "/Doom- Part 1-2", location) << log.lines();
  EXPECT_FALSE(screenshotLocationExists(ProductId("4101")));
  std::filesystem::create_directories(location);
  EXPECT_TRUE(screenshotLocationExists(ProductId("4101")));
}

TEST_F(ScreenshotLocationTest, GamesNotInstalledOrWithoutGameInfoHaveNone) {
  test_support::LogCapture log;
  EXPECT_EQ("", screenshotLocation(ProductId("4102")));
  EXPECT_FALSE(screenshotLocationExists(ProductId("4102")));
  EXPECT_THAT(log.lines(), Not(HasSubstr("Failed to get screenshot location")));

  install("4103", fundamentals::nullopt);
  EXPECT_EQ("", screenshotLocation(ProductId("4103")));
  EXPECT_FALSE(screenshotLocationExists(ProductId("4103")));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to get screenshot location via mini-manifest. "));
}

}  // namespace
}  // namespace tavrel::user_library
