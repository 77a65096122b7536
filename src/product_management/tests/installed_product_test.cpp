#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/bad_optional_access.h"
#include "product_management/installed_product.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using namespace std::chrono_literals;
using client_base::GameDataChangedReason;
using error_handling::TracedError;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::ProductId;
using fundamentals::language::Language;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using sql_fundamentals::DatabaseOperationResult;
using test_fixtures::Announcements;
using ::testing::HasSubstr;
using ::testing::Not;

const Language installedEnglish("en-US");
const Language installedGerman("de-DE");
const ProductId base("1");

ProductBuildIdentification installedBuildOf(fundamentals::Optional<std::uint64_t> buildId, std::set<ProductId> dlcs,
                                            Language language = installedEnglish) {
  return ProductBuildIdentification(base, buildId, std::move(dlcs), language, std::string("main"), nullopt);
}

InstalledProduct recordOf(ProductBuildIdentification build, std::string path = "/games/One",
                          std::uint64_t installationId = 0) {
  return InstalledProduct(std::move(build), 2, std::move(path), ProductSettings(GameReleaseKey(base)),
                          ProductConfiguration(base), installationId, std::chrono::sys_seconds(1700000000s));
}

TEST(InstalledProductValueTest, ConstructionIsValidated) {
  for (std::uint8_t generation : {0, 1, 2}) {
    EXPECT_NO_THROW(InstalledProduct(installedBuildOf(1u, {}), generation, "/g", ProductSettings(GameReleaseKey(base)),
                                     ProductConfiguration(base), nullopt));
  }
  const auto failure = [](std::uint8_t generation, std::string path, const char* settingsId, const char* configId) {
    return test_support::messageOf<TracedError>([&] {
      InstalledProduct(installedBuildOf(1u, {}), generation, path,
                       ProductSettings(GameReleaseKey(ProductId(settingsId))),
                       ProductConfiguration(ProductId(configId)), nullopt);
    });
  };
  EXPECT_EQ(failure(3, "/g", "1", "1"),
            "The generation for '1' cannot be greater than the latest generation. The supplied generation is 3, but "
            "the latest is 2.");
  EXPECT_EQ(failure(2, "", "1", "1"), "The path to '1' cannot be empty.");
  EXPECT_EQ(failure(2, "/g", "2", "1"),
            "An installed product cannot have two different settings product IDs '1' to '2'.");
  EXPECT_EQ(failure(2, "/g", "1", "2"),
            "An installed product cannot two different configuration product IDs '1' to '2'.");
  InstalledProduct record(base);
  EXPECT_THROW(record.setGeneration(3), TracedError);
  record.setGeneration(1);
  EXPECT_EQ(record.generation(), 1);
}

TEST(InstalledProductValueTest, UpdatedToATarget) {
  const ProductModificationTarget target(
      ProductBuildIdentification(base, 200u, {ProductId("3")}, installedGerman, nullopt, nullopt), "/games/Two");
  auto record = recordOf(installedBuildOf(100u, {ProductId("2")}), "/games/One", 42);
  record.settings.autoUpdateEnabled = true;
  record.updatedTo(target, true);
  EXPECT_EQ(record.installPath(), "/games/Two");
  EXPECT_EQ(record.productBuild,
            ProductBuildIdentification(base, 200u, {ProductId("3")}, installedGerman, nullopt, nullopt));
  EXPECT_FALSE(record.settings.selectedBuildId);
  EXPECT_EQ(record.installationId(), 42u);

  record.updatedTo(target, false);
  EXPECT_EQ(record.settings.selectedBuildId, 200u);
  record.settings.autoUpdateEnabled = false;
  record.settings.selectedBuildId = nullopt;
  record.updatedTo(target, true);
  EXPECT_EQ(record.settings.selectedBuildId, 200u);

  EXPECT_THROW(record.updatedTo(ProductModificationTarget(ProductBuildIdentification(base), "/g"), false), TracedError);
  EXPECT_EQ(
      test_support::messageOf<TracedError>([&] { record.updatedTo(ProductModificationTarget(ProductId("9")), false); }),
      "The installed product, '1', cannot update to an unknown language.");
  EXPECT_THROW(
      record.updatedTo(ProductModificationTarget(
                           ProductBuildIdentification(base, nullopt, {}, installedGerman, nullopt, nullopt), "/g"),
                       false),
      fundamentals::BadOptionalAccess);
}

TEST(InstalledProductValueTest, OverwrittenByAnExternalInstallation) {
  auto record = recordOf(installedBuildOf(100u, {}), "/games/One", 42);
  auto other = recordOf(installedBuildOf(300u, {ProductId("2")}, installedGerman), "/games/Other", 7);
  other.settings.overlayEnabled = false;
  record.overwrittenByExternalInstallation(other);
  EXPECT_EQ(record.productBuild, other.productBuild);
  EXPECT_EQ(record.settings, other.settings);
  EXPECT_EQ(record.installPath(), "/games/Other");
  EXPECT_EQ(record.installationId(), 42u);
  EXPECT_GT(*record.installationDate(), std::chrono::sys_seconds(1700000000s));
  EXPECT_THROW(record.overwrittenByExternalInstallation(InstalledProduct(ProductId("5"))), TracedError);
}

TEST(InstalledProductValueTest, TextFormMasksThePassword) {
  auto record = recordOf(installedBuildOf(100u, {}));
  record.settings.branchPassword = "very-secret-branch-password";
  std::ostringstream text;
  text << record;
  EXPECT_THAT(text.str(), HasSubstr("Product build=(productId '1' (language 'English' buildId '100'"));
  EXPECT_THAT(text.str(), HasSubstr("installation ID=0, installation date=2023-11-14 22:13:20"));
  EXPECT_THAT(text.str(), Not(HasSubstr("very-secret-branch-password")));
  std::ostringstream empty;
  empty << InstalledProduct(base);
  EXPECT_THAT(empty.str(), HasSubstr("installation date=<NULL>"));
}

// Base product 1 with DLCs 2 and 3; English for build 100 and for no build.
class InstalledProductTest : public test_fixtures::ProductDatabaseTest {
protected:
  InstalledProductTest() {
    session() << "INSERT INTO Products (id, parentId) VALUES (1, NULL), (2, 1), (3, 1);", now;
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (1, 100, ?), (1, NULL, ?), "
                 "(1, 200, ?);",
        bind(languageId(installedEnglish)), bind(languageId(installedEnglish)), bind(languageId(installedGerman)), now;
  }

  int languageId(const Language& language) { return sql_fundamentals::readLanguageId(session(), language); }

  InstalledProduct read() {
    InstalledProduct record(base);
    session() >> record;
    return record;
  }

  std::uint64_t storedInstallationId() {
    Poco::Int64 id = 0;
    session() << "SELECT installationId FROM InstalledBaseProducts WHERE productId = 1;",
        Poco::Data::Keywords::into(id), now;
    return static_cast<std::uint64_t>(id);
  }

  int installedRows() { return count("SELECT COUNT(*) FROM InstalledProducts;"); }
};

TEST_F(InstalledProductTest, FirstStoreDrawsAnInstallationId) {
  auto build = installedBuildOf(100u, {ProductId("2")});
  build.latestBuildId = 150u;
  const auto record = recordOf(build);
  EXPECT_EQ(record.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_GE(record.installationId(), 1u);
  EXPECT_LE(record.installationId(), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(storedInstallationId(), record.installationId());
  EXPECT_EQ(read(), record);
  EXPECT_EQ(installedRows(), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ImportedLatestBuildIds WHERE buildId = 150;"), 1);
  EXPECT_TRUE(ProductConfiguration(base).exists(session()));
  EXPECT_TRUE(ProductSettings(GameReleaseKey(base)).exists(session()));
  announced();

  EXPECT_EQ(record.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  session() << record;
  EXPECT_TRUE(announced().empty());
}

TEST_F(InstalledProductTest, UpdatesKeepTheInstallationIdAndDate) {
  const auto first = recordOf(installedBuildOf(100u, {ProductId("2"), ProductId("3")}));
  session() << first;
  announced();

  // A new record (id 0) for a product already installed updates it.
  auto changed = recordOf(installedBuildOf(200u, {ProductId("3"), ProductId("4")}, installedGerman), "/games/Moved");
  changed.setInstallationDate(std::chrono::sys_seconds(5s));
  EXPECT_EQ(changed.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(changed.installationId(), 0u);
  const auto stored = read();
  EXPECT_EQ(stored.installationId(), first.installationId());
  EXPECT_EQ(stored.installationDate(), first.installationDate());
  EXPECT_EQ(stored.productBuild, changed.productBuild);
  EXPECT_EQ(stored.installPath(), "/games/Moved");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Products WHERE id = 4 AND parentId = 1;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstalledProducts WHERE productId = 2;"), 0);

  session() << recordOf(installedBuildOf(nullopt, {}), "/games/Moved", first.installationId());
  EXPECT_EQ(installedRows(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstalledBaseProducts JOIN AvailableLanguages "
                  "ON AvailableLanguages.languageId = InstalledBaseProducts.languageId "
                  "AND AvailableLanguages.buildId IS NULL WHERE InstalledBaseProducts.buildId IS NULL;"),
            1);
  // Only the store through the session announces.
  const auto announcements = announced();
  EXPECT_EQ(std::count(announcements.begin(), announcements.end(),
                       std::make_pair(std::string("zarn_1"), GameDataChangedReason::ProductChanged)),
            1);
}

TEST_F(InstalledProductTest, RefusesWhatIsNotAnInstallableBaseProduct) {
  auto unknown = recordOf(installedBuildOf(100u, {}));
  unknown.productBuild.language = Language();
  EXPECT_EQ(unknown.store(session()),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("An installed product build cannot have an unknown language when storing.")));

  const InstalledProduct dlc(ProductBuildIdentification(ProductId("2"), 1u, {}, installedEnglish, nullopt, nullopt), 2,
                             "/g", ProductSettings(GameReleaseKey(ProductId("2"))),
                             ProductConfiguration(ProductId("2")), nullopt);
  EXPECT_EQ(dlc.store(session()).second,
            "An installed product build should be based upon a base product ID when storing.");
  const InstalledProduct unlisted(
      ProductBuildIdentification(ProductId("9"), 1u, {}, installedEnglish, nullopt, nullopt), 2, "/g",
      ProductSettings(GameReleaseKey(ProductId("9"))), ProductConfiguration(ProductId("9")), nullopt);
  EXPECT_THROW(unlisted.store(session()), sql_fundamentals::GeneralDatabaseError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstalledBaseProducts;"), 0);
}

TEST_F(InstalledProductTest, RemoveAndUnreadableRows) {
  session() << recordOf(installedBuildOf(100u, {ProductId("2")}));
  sql_fundamentals::deleteEntry(session(), InstalledProduct(base));
  EXPECT_EQ(installedRows(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM InstalledBaseProducts;"), 0);
  EXPECT_TRUE(ProductSettings(GameReleaseKey(base)).exists(session()));
  EXPECT_EQ(test_support::messageOf<TracedError>([&] { InstalledProduct(base).remove(session()); }),
            "No installed product records found to delete, 1.");
  InstalledProduct missing(base);
  EXPECT_EQ(missing.retrieve(session()).second, "The installed base product was not found for '1'.");

  session() << recordOf(installedBuildOf(100u, {}));
  for (const char* damage : {"UPDATE InstalledBaseProducts SET generation = 3;",
                             "UPDATE InstalledBaseProducts SET generation = 2, installationPath = '';"}) {
    session() << damage, now;
    EXPECT_THROW(read(), TracedError) << damage;
  }
}

}  // namespace
}  // namespace tavrel::product_management
