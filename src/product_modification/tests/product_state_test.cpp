#include "product_modification/product_state.h"

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::product_modification {
namespace {

using sql_fundamentals::DatabaseOperationResult;
using Installation = ProductInstallationState;
using Operation = ProductOperationState;
using ::testing::HasSubstr;

const std::vector<int> installationNumbers{0, 1, 2, 3, 4, 5, 6, 8, 9};
const std::vector<int> operationNumbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(ProductStatePredicates, EachPredicateHoldsForExactlyItsValues) {
  const std::map<std::string, std::pair<bool (*)(Installation), std::set<int>>> installation{
      {"isEmpty", {&isEmpty, {0}}},
      {"isOffline", {&isOffline, {1, 2}}},
      {"isPlayable", {&isPlayable, {2, 3, 8}}},
      {"isInstalled", {&isInstalled, {1, 2, 3, 4, 5, 6, 8, 9}}},
      {"isSyncable", {&isSyncable, {0, 2, 3, 4, 5, 6, 8, 9}}},
      {"isUpdatedOutsideClient", {&isUpdatedOutsideClient, {8}}},
  };
  for (const auto& [name, predicate] : installation) {
    for (int number : installationNumbers) {
      EXPECT_EQ(predicate.first(static_cast<Installation>(number)), predicate.second.count(number) == 1)
          << name << " at " << number;
    }
  }
  // Only "being modified" holds for the activation patch.
  const std::map<std::string, std::pair<bool (*)(Operation), std::set<int>>> operation{
      {"isBeingModified", {&isBeingModified, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {"isInstalling", {&isInstalling, {1, 2}}},
      {"isUpdating", {&isUpdating, {3, 5, 6, 7, 8}}},
      {"isInstallingOrRepairing", {&isInstallingOrRepairing, {1, 2, 6}}},
      {"isInstallingOrUpdating", {&isInstallingOrUpdating, {1, 2, 3, 5, 6, 7, 8}}},
      {"isUninstalling", {&isUninstalling, {4}}},
  };
  for (const auto& [name, predicate] : operation) {
    for (int number : operationNumbers) {
      EXPECT_EQ(predicate.first(static_cast<Operation>(number)), predicate.second.count(number) == 1)
          << name << " at " << number;
    }
  }
}

TEST(ProductStatePredicates, ExpectedInstalled) {
  const fundamentals::ProductId id("1");
  EXPECT_TRUE(isExpectedInstalled(ProductState(id, Installation::none, Operation::installing)));
  EXPECT_TRUE(isExpectedInstalled(ProductState(id, Installation::none, Operation::repairing)));
  EXPECT_FALSE(isExpectedInstalled(ProductState(id, Installation::none, Operation::uninstalling)));
  EXPECT_FALSE(isExpectedInstalled(ProductState(id, Installation::none, Operation::nothing)));
  EXPECT_FALSE(isExpectedInstalled(ProductState(id, Installation::none, Operation::applyingActivationPatch)));
  EXPECT_TRUE(isExpectedInstalled(ProductState(id, Installation::offline, Operation::nothing)));
}

TEST(ProductStateConversions, NamesAndBytesRoundTripAndStrangersAreRefused) {
  const std::vector<std::string> installationNames{"none",
                                                   "offlineUnplayable",
                                                   "offline",
                                                   "installed",
                                                   "updatingUnplayable",
                                                   "broken",
                                                   "missingMinimanifest",
                                                   "installedUpdatedOutsideClient",
                                                   "requestInstall"};
  for (std::size_t index = 0; index < installationNumbers.size(); ++index) {
    const auto state = toProductInstallationState(static_cast<unsigned char>(installationNumbers[index]));
    EXPECT_EQ(toWeak(state), installationNumbers[index]);
    EXPECT_EQ(fmt::format("{}", state), installationNames[index]);
    std::ostringstream stream;
    stream << state;
    EXPECT_EQ(stream.str(), installationNames[index]);
  }
  const std::vector<std::string> operationNames{"nothing",        "installPending",         "installing", "updating",
                                                "uninstalling",   "offlineGameProcessing",  "repairing",  "dlcChange",
                                                "languageChange", "applyingActivationPatch"};
  for (std::size_t index = 0; index < operationNumbers.size(); ++index) {
    const auto state = toProductOperationState(static_cast<unsigned char>(operationNumbers[index]));
    EXPECT_EQ(toWeak(state), operationNumbers[index]);
    EXPECT_EQ(fundamentals::string_algorithms::toString(state), operationNames[index]);
  }

  EXPECT_THROW(
      {
        try {
          toProductInstallationState(7);
        } catch (const std::logic_error& error) {
          EXPECT_STREQ(error.what(), "Unrecognised ProductInstallationState, 7, to enumeration mapping.");
          throw;
        }
      },
      std::logic_error);
  EXPECT_THROW(toProductOperationState(10), std::logic_error);
  try {
    toWeak(static_cast<Installation>(7));
    ADD_FAILURE();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type ProductInstallationState(7) to its weak type "
                 "mapping.");
  }
  EXPECT_THROW(fmt::format("{}", static_cast<Operation>(11)), std::logic_error);

  EXPECT_EQ(fmt::format("{}", ProductState(fundamentals::ProductId("42"), Installation::installed, Operation::nothing)),
            "42 (installed, nothing)");
  EXPECT_LT(ProductState(fundamentals::ProductId("100")), ProductState(fundamentals::ProductId("99")));
  EXPECT_LT(ProductState(fundamentals::ProductId("1"), Installation::none, Operation::updating),
            ProductState(fundamentals::ProductId("1"), Installation::offline, Operation::nothing));
}

class ProductStateStorageTest : public product_management::test_fixtures::ProductDatabaseTest {};

TEST_F(ProductStateStorageTest, StoreAnnouncesOnlyRealChangesAndKeepsOneRow) {
  const ProductState state(fundamentals::ProductId("77"), Installation::installed, Operation::updating);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Products WHERE id = 77;"), 0);

  EXPECT_EQ(state.store(session()).first, DatabaseOperationResult::Inserted);
  session() << state;
  EXPECT_EQ(count("SELECT COUNT(*) FROM Products WHERE id = 77;"), 1);
  EXPECT_EQ(state.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);

  const ProductState changed(fundamentals::ProductId("77"), Installation::installed, Operation::nothing);
  announced();
  const int before = totalChanges();
  session() << state;  // already up to date: nothing written, nothing announced
  EXPECT_EQ(totalChanges(), before);
  EXPECT_TRUE(announced().empty());
  session() << changed;
  EXPECT_EQ(announced().size(), 1u);
  EXPECT_EQ(changed.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductStates WHERE productId = 77;"), 1);
  EXPECT_EQ(count("SELECT operation FROM ProductStates WHERE productId = 77;"), 0);

  ProductState read(fundamentals::ProductId("77"));
  EXPECT_EQ(read.retrieve(session()).first, DatabaseOperationResult::Retrieved);
  EXPECT_EQ(read, changed);

  const ProductState patching(fundamentals::ProductId("78"), Installation::installed,
                              Operation::applyingActivationPatch);
  session() << patching;
  const auto all = allProductStatesByProductId(session());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at(fundamentals::ProductId("78")), patching);
  EXPECT_TRUE(isBeingModified(all.at(fundamentals::ProductId("78")).operationState()));
}

TEST_F(ProductStateStorageTest, MissingEmptyAndStrangeRows) {
  ProductState missing(fundamentals::ProductId("5"), Installation::offline, Operation::installing);
  const auto [result, message] = missing.retrieve(session());
  EXPECT_EQ(result, DatabaseOperationResult::MissingEntity);
  EXPECT_EQ(message, "The product state was not found for '5'.");
  EXPECT_EQ(missing.installationState(), Installation::offline);
  EXPECT_FALSE(missing.exists(session()));
  try {
    missing.remove(session());
    ADD_FAILURE();
  } catch (const sql_fundamentals::GeneralDatabaseError& error) {
    EXPECT_THAT(error.message(), HasSubstr("Failed to remove '5'."));
  }

  ProductState empty;
  EXPECT_EQ(empty.retrieve(session()),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Empty product id used for accessing product state.")));
  EXPECT_EQ(empty.store(session()).first, DatabaseOperationResult::InvalidData);
  EXPECT_THROW(empty.exists(session()), sql_fundamentals::GeneralDatabaseError);
  EXPECT_THROW(empty.remove(session()), sql_fundamentals::GeneralDatabaseError);

  session() << "INSERT INTO Products (id) VALUES (6);", Poco::Data::Keywords::now;
  session() << "INSERT INTO ProductStates (productId, installation, operation) VALUES (6, 10, 0);",
      Poco::Data::Keywords::now;
  ProductState strange(fundamentals::ProductId("6"));
  try {
    strange.retrieve(session());
    ADD_FAILURE();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unrecognised ProductInstallationState, 10, to enumeration mapping.");
  }
  EXPECT_THROW(allProductStatesByProductId(session()), std::logic_error);

  session() << "DELETE FROM ProductStates;", Poco::Data::Keywords::now;
  const ProductState stored(fundamentals::ProductId("6"), Installation::broken, Operation::nothing);
  session() << stored;
  stored.remove(session());
  EXPECT_FALSE(stored.exists(session()));
  // The row goes with its product.
  session() << stored;
  session() << "DELETE FROM Products WHERE id = 6;", Poco::Data::Keywords::now;
  EXPECT_TRUE(allProductStatesByProductId(session()).empty());
}

}  // namespace
}  // namespace tavrel::product_modification
