#include <sstream>

#include <gtest/gtest.h>

#include "json/json_error.h"
#include "json/object.h"
#include "product_management/product_configuration.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using namespace std::chrono_literals;
using fundamentals::nullopt;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using Time = ProductConfiguration::CreationTime;

constexpr const char* fullPlatformObject =
    R"({"cloudStorage": {"enabled": true, "locations": [{"name": "n", "location": "<?INSTALL?>/s"}]},
        "overlay": {"supported": true, "flags": ["f"]}, "Windows-only": 1})";

ProductConfiguration configurationOf(const std::string& platformObject, Time createdAt = Time(100s),
                                     bool withInstallation = true) {
  fundamentals::Optional<InstallationConfiguration> installation;
  if (withInstallation) installation = InstallationConfiguration(ProductId("5"), false, {{ProductId("11"), true}});
  return ProductConfiguration(ProductId("5"), *json::Object::parse(platformObject), installation, createdAt);
}

TEST(ProductConfigurationValueTest, ReadsThePlatformObject) {
  const auto empty = configurationOf("{}", Time(10700ms), false);
  EXPECT_FALSE(empty.cloudSaves() || empty.overlay() || empty.installation());
  EXPECT_FALSE(empty.isCloudSavesSupported() || empty.isOverlaySupported() ||
               empty.isCloudStorageBackupDownloadEnabled());
  EXPECT_EQ(empty.createdAt(), Time(10s));

  const auto disabled = configurationOf(R"({"cloudStorage": {"enabled": false, "locations": []}, "overlay": null})");
  EXPECT_TRUE(disabled.cloudSaves());
  EXPECT_FALSE(disabled.isCloudSavesSupported() || disabled.isCloudStorageBackupDownloadEnabled());
  EXPECT_FALSE(disabled.overlay());

  const auto full = configurationOf(fullPlatformObject);
  EXPECT_TRUE(full.isCloudSavesSupported() && full.isCloudStorageBackupDownloadEnabled() && full.isOverlaySupported());
  EXPECT_EQ(full.cloudSaves()->productId, ProductId("5"));
  EXPECT_EQ(full, configurationOf(fullPlatformObject, Time(999s)));

  EXPECT_THROW(configurationOf(R"({"overlay": 3})"), json::JsonError);
  EXPECT_THROW(configurationOf(R"({"cloudStorage": {"locations": []}})"), json::JsonError);
}

TEST(ProductConfigurationValueTest, PartsMustBeOfTheSameProduct) {
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([] {
              ProductConfiguration(ProductId("5"), nullopt,
                                   OverlayConfiguration(ProductId("6"), true, OverlayInjectionMethod("default"), {}),
                                   nullopt, Time{});
            }),
            "Product configuration product ID mismatch: '5' != '6' (overlay)");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([] { ProductConfiguration(ProductId("")); }),
            "Product configuration's product ID may not be empty");
}

TEST(ProductConfigurationValueTest, TextForm) {
  std::ostringstream text;
  text << configurationOf(R"({"overlay": {"supported": true}})", Time(1500000us));
  EXPECT_EQ(text.str(),
            "Configuration Stored At: 1970-01-01 00:00:01.000000 for '5' <NULL> Overlay supported=true using method "
            "'default', flags={}");
}

class ProductConfigurationTest : public test_fixtures::ProductDatabaseTest {
protected:
  ProductConfiguration read() {
    ProductConfiguration stored(ProductId("5"));
    session() >> stored;
    return stored;
  }
};

TEST_F(ProductConfigurationTest, StoresAndReadsBackTheWholeConfiguration) {
  session() << "INSERT INTO Products (id, name) VALUES (5, 'Named Game');", Poco::Data::Keywords::now;
  const auto full = configurationOf(fullPlatformObject);
  EXPECT_EQ(full.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Products WHERE id = 5 AND name = 'Named Game';"), 1);
  const auto stored = read();
  EXPECT_EQ(stored, full);
  EXPECT_EQ(stored.createdAt(), Time(100s));
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductConfiguration WHERE createdAt = '1970-01-01 00:01:40';"), 1);

  auto changes = totalChanges();
  EXPECT_EQ(full.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(totalChanges(), changes);

  // A newer fetch of the same document only moves the creation time.
  EXPECT_EQ(configurationOf(fullPlatformObject, Time(200s)).store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(totalChanges(), changes + 1);
  EXPECT_EQ(read().createdAt(), Time(200s));
}

TEST_F(ProductConfigurationTest, StoringReplacesTheWholeConfiguration) {
  session() << configurationOf(fullPlatformObject);
  const auto withoutParts = configurationOf("{}", Time(100s), false);
  EXPECT_EQ(withoutParts.store(session()).first, DatabaseOperationResult::Updated);
  const auto stored = read();
  EXPECT_FALSE(stored.cloudSaves() || stored.overlay() || stored.installation());
  for (const char* table : {"OverlayConfiguration", "OverlayConfigurationFlags", "CloudSavesConfiguration",
                            "CloudSavesLocations", "InstallationConfiguration"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + ";"), 0) << table;
  }
}

TEST_F(ProductConfigurationTest, FractionOfASecondIsNeverUpToDate) {
  const ProductConfiguration fractional(ProductId("5"), nullopt, nullopt, nullopt, Time(1500ms));
  EXPECT_EQ(fractional.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(fractional.store(session()).first, DatabaseOperationResult::Updated);
}

// Taking a part that cannot be looked up for a missing one would delete it at the next store.
TEST_F(ProductConfigurationTest, DatabaseErrorWhileLookingForAPartIsAnError) {
  session() << configurationOf(fullPlatformObject);
  session() << "ALTER TABLE OverlayConfiguration RENAME TO OverlayConfigurationAside;", Poco::Data::Keywords::now;
  ProductConfiguration stored(ProductId("5"));
  EXPECT_THROW(session() >> stored, sql_fundamentals::GeneralDatabaseError);
}

TEST_F(ProductConfigurationTest, RetrieveAndRemove) {
  ProductConfiguration missing(ProductId("6"));
  EXPECT_EQ(missing.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("ProductConfiguration for product '6' is missing")));

  session() << configurationOf(fullPlatformObject);
  sql_fundamentals::deleteEntry(session(), ProductConfiguration(ProductId("5")));
  EXPECT_FALSE(ProductConfiguration(ProductId("5")).exists(session()));
  for (const char* table : {"OverlayConfiguration", "OverlayConfigurationFlags", "CloudSavesConfiguration",
                            "CloudSavesLocations", "InstallationConfiguration", "DlcInstallationConfiguration"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + ";"), 0) << table;
  }
}

}  // namespace
}  // namespace tavrel::product_management
