#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_management/installed_products.h"
#include "product_management/product_errors.h"
#include "product_management/product_lock.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using namespace std::chrono_literals;
using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::ProductId;
using fundamentals::language::Language;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using test_fixtures::Announcements;
using ::testing::HasSubstr;

InstalledProducts& installed() { return InstalledProducts::Instance(); }
ProductLocker& productLocker() { return ProductLocker::Instance(); }

// The store lives for the whole test process: every test uses products of its own.
class InstalledProductsTest : public test_fixtures::ProductDatabaseTest {
protected:
  // A base product with build 100 in English.
  void addProduct(std::uint64_t productId) {
    session() << "INSERT INTO Products (id) VALUES (?);", bind(productId), now;
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (?, 100, ?);", bind(productId),
        bind(sql_fundamentals::readLanguageId(session(), Language("en-US"))), now;
  }

  static InstalledProduct recordOf(std::uint64_t productId, std::string path = "/games/a",
                                   std::uint64_t installationId = 0) {
    const ProductId id(productId);
    return InstalledProduct(ProductBuildIdentification(id, 100u, {}, Language("en-US"), nullopt, nullopt), 2,
                            std::move(path), ProductSettings(GameReleaseKey(id)), ProductConfiguration(id),
                            installationId, std::chrono::sys_seconds(1000s));
  }

  int baseRows(std::uint64_t productId) {
    return count("SELECT COUNT(*) FROM InstalledBaseProducts WHERE productId = " + std::to_string(productId) + ";");
  }
};

TEST_F(InstalledProductsTest, NewInstallationIsCachedWithItsDrawnId) {
  addProduct(2101);
  auto lock = productLocker().lock(ProductId("2101"), "addOfflineProduct");
  auto record = recordOf(2101);
  installed().store(record, lock, session());
  EXPECT_NE(record.installationId(), 0u);
  EXPECT_FALSE(record.isStorageAccessEnabled());
  const auto cached = installed().product(ProductId("2101"));
  EXPECT_EQ(cached.installationId(), record.installationId());
  EXPECT_EQ(cached, record);
  EXPECT_TRUE(installed().isStored(ProductId("2101"), session()));
  EXPECT_THAT(announced(),
              ::testing::Contains(std::make_pair(std::string("zarn_2101"), GameDataChangedReason::ProductChanged)));

  // A changed record of the installation updates the database and the cache.
  auto moved = cached;
  moved.setGeneration(1);
  installed().store(moved, lock, session());
  EXPECT_EQ(installed().product(ProductId("2101")).generation(), 1);
}

// Memory and database must agree, also when the record does not carry its installation id.
TEST_F(InstalledProductsTest, RecordWithoutItsIdUpdatesTheCachedEntryToo) {
  addProduct(2201);
  auto lock = productLocker().lock(ProductId("2201"), "install");
  auto first = recordOf(2201, "/games/first");
  installed().store(first, lock, session());

  auto again = recordOf(2201, "/games/second");
  installed().store(again, lock, session());
  const auto cached = installed().product(ProductId("2201"));
  EXPECT_EQ(cached.installPath(), "/games/second");
  EXPECT_EQ(cached.installationId(), first.installationId());
  EXPECT_EQ(cached.installationDate(), first.installationDate());
  InstalledProduct stored(ProductId("2201"));
  session() >> stored;
  EXPECT_EQ(cached, stored);
}

TEST_F(InstalledProductsTest, ChangesNeedTheProductsLock) {
  addProduct(2301);
  auto other = productLocker().lock(ProductId("2302"), "other");
  auto record = recordOf(2301);
  EXPECT_EQ(test_support::messageOf<ProductLockError>([&] { installed().store(record, other, session()); }),
            "An invalid lock, other (ID: " + other.lockId().toString() +
                "), was provided when storing installed product '2301' in memory and database.");
  EXPECT_THROW(installed().store(record, other), ProductLockError);

  auto released = productLocker().lock(ProductId("2301"), "released");
  { ProductLock holder(std::move(released)); }
  EXPECT_THROW(installed().store(record, released, session()), ProductLockError);
  EXPECT_THAT(
      test_support::messageOf<ProductLockError>([&] { installed().remove(ProductId("2301"), released, session()); }),
      HasSubstr("An invalid lock was provided when removing an installed product."));
  EXPECT_EQ(baseRows(2301), 0);
  EXPECT_FALSE(installed().hasProduct(ProductId("2301")));
}

TEST_F(InstalledProductsTest, UnknownInstallationsAreNotFound) {
  addProduct(2401);
  auto lock = productLocker().lock(ProductId("2401"), "install");
  auto claimed = recordOf(2401, "/games/a", 77);
  EXPECT_EQ(test_support::messageOf<ProductNotFoundError>([&] { installed().store(claimed, lock, session()); }),
            "The product '2401' was not found. Failed to locate the installed product to update in memory and "
            "database.");
  EXPECT_EQ(baseRows(2401), 0);
  EXPECT_THROW(installed().store(claimed, lock), ProductNotFoundError);

  // Rows written past the store are not its installations.
  session() << recordOf(2401);
  EXPECT_EQ(
      test_support::messageOf<ProductNotFoundError>([&] { installed().remove(ProductId("2401"), lock, session()); }),
      "The product '2401' was not found. Failed to locate the installed product to remove.");
  EXPECT_EQ(test_support::messageOf<ProductNotFoundError>([&] { installed().product(ProductId("2401")); }),
            "The product '2401' was not found. Failed to locate the installed product.");
  EXPECT_FALSE(installed().tryProduct(ProductId("2401")));
}

TEST_F(InstalledProductsTest, RemovalLeavesNeitherEntryNorRows) {
  addProduct(2501);
  auto lock = productLocker().lock(ProductId("2501"), "uninstall");
  auto record = recordOf(2501);
  installed().store(record, lock, session());
  installed().remove(ProductId("2501"), lock, session());
  EXPECT_FALSE(installed().hasProduct(ProductId("2501")));
  EXPECT_FALSE(installed().isStored(ProductId("2501"), session()));
  EXPECT_EQ(baseRows(2501), 0);
}

TEST_F(InstalledProductsTest, MemoryOnlyStore) {
  auto lock = productLocker().lock(ProductId("2601"), "memory");
  installed().store(recordOf(2601, "/games/memory"), lock);
  EXPECT_EQ(installed().product(ProductId("2601")).installPath(), "/games/memory");
  installed().store(recordOf(2601, "/games/other"), lock);
  EXPECT_EQ(installed().product(ProductId("2601")).installPath(), "/games/memory");
  installed().store(recordOf(2601, "/games/known", 9), lock);
  EXPECT_EQ(installed().product(ProductId("2601")).installationId(), 9u);
  EXPECT_EQ(baseRows(2601), 0);
  EXPECT_TRUE(announced().empty());
}

TEST_F(InstalledProductsTest, BranchAndSelectedBuild) {
  addProduct(2701);
  commit();
  auto lock = productLocker().lock(ProductId("2701"), "branch");
  EXPECT_TRUE(storeProductBranchAndTimestamp(ProductId("2701"), std::string("beta"), 55u, lock));
  commit();
  const auto settings = ProductSettings::storedSettingsOrDefault(GameReleaseKey(ProductId("2701")), session());
  EXPECT_EQ(settings.selectedBranch, "beta");
  EXPECT_EQ(settings.selectedBuildId, 55u);
  EXPECT_TRUE(settings.autoUpdateEnabled);
  EXPECT_EQ(baseRows(2701), 0);

  auto record = recordOf(2701);
  installed().store(record, lock, session());
  commit();
  test_support::LogCapture log;
  EXPECT_TRUE(storeProductBranchAndTimestamp(ProductId("2701"), nullopt, 66u, lock));
  commit();
  const auto cached = installed().product(ProductId("2701"));
  EXPECT_FALSE(cached.settings.autoUpdateEnabled);
  EXPECT_FALSE(cached.settings.selectedBranch);
  EXPECT_EQ(cached.settings.selectedBuildId, 66u);
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault(GameReleaseKey(ProductId("2701")), session()), cached.settings);
  const auto lines = log.lines();
  const std::string rollback = "Disabling auto-updates for 2701 because rollback 66 was selected";
  EXPECT_THAT(lines, HasSubstr(rollback));
  EXPECT_EQ(lines.find(rollback), lines.rfind(rollback));
}

TEST_F(InstalledProductsTest, LoadingAddsTheStoredInstallations) {
  installed();  // made (and loaded) before the record exists, also when this test runs alone
  addProduct(2801);
  session() << recordOf(2801);
  commit();
  EXPECT_FALSE(installed().hasProduct(ProductId("2801")));
  installed().populateCache();
  EXPECT_TRUE(installed().hasProduct(ProductId("2801")));
  EXPECT_FALSE(InstalledProduct::allowAllEntries_);
}

}  // namespace
}  // namespace tavrel::product_management
