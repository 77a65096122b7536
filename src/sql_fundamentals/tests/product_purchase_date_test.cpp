#include "sql_fundamentals/product_purchase_date.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using namespace Poco::Data::Keywords;
using namespace std::chrono_literals;

const GameReleaseKey purchasedGame("steam_1");
const std::chrono::sys_seconds bought{1700000000s};
const std::chrono::sys_seconds added{1700003600s};

class ProductPurchaseDateTest : public test_fixtures::ProductTablesTest {
protected:
  std::vector<std::string> keysWithDates(std::uint64_t user) {
    std::vector<std::string> keys;
    for (const auto& date : allProductPurchaseDatesFor(session, user)) keys.push_back(date.key().str());
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  std::string storedText(const std::string& column) {
    Poco::Nullable<std::string> text;
    session << "SELECT " + column + " FROM ProductPurchaseDates;", into(text), now;
    return text.isNull() ? "NULL" : text.value();
  }
};

TEST_F(ProductPurchaseDateTest, StoresReadsUpdatesAndRemovesTheDates) {
  const ProductPurchaseDate dates(purchasedGame, 7, bought, added);
  EXPECT_FALSE(dates.exists(session));
  EXPECT_EQ(dates.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_TRUE(UserSerialization(7).exists(session));
  EXPECT_EQ(storedText("purchaseDate"), "2023-11-14 22:13:20");

  ProductPurchaseDate read(purchasedGame, 7);
  session >> read;
  EXPECT_EQ(read, dates);

  const ProductPurchaseDate withoutPurchase(purchasedGame, 7, nullopt, added);
  EXPECT_EQ(withoutPurchase.store(session).first, DatabaseOperationResult::Updated);
  session >> read;
  EXPECT_FALSE(read.purchaseDate());
  EXPECT_EQ(read.addedDate(), added);

  deleteEntry(session, read);
  EXPECT_FALSE(read.exists(session));
  EXPECT_NO_THROW(read.remove(session));
}

TEST_F(ProductPurchaseDateTest, AbsentDatesAreNullAndTheEpochIsADate) {
  session << ProductPurchaseDate(purchasedGame, 7);
  ProductPurchaseDate read(purchasedGame, 7, bought, bought);
  session >> read;
  EXPECT_FALSE(read.purchaseDate());
  EXPECT_FALSE(read.addedDate());

  session << ProductPurchaseDate(purchasedGame, 7, std::chrono::sys_seconds{}, nullopt);
  EXPECT_EQ(storedText("purchaseDate"), "1970-01-01 00:00:00");
  session >> read;
  EXPECT_EQ(read.purchaseDate(), std::chrono::sys_seconds{});
}

TEST_F(ProductPurchaseDateTest, RefusalsAndMissingRows) {
  EXPECT_EQ(ProductPurchaseDate(purchasedGame, 0, bought, added).store(session),
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Failed to store product ownership dates for GRK 'steam_1' due to invalid user "
                                       "ID.")));
  ProductPurchaseDate missing(purchasedGame, 5, bought, nullopt);
  EXPECT_EQ(missing.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Product purchase date for user '5' and GRK 'steam_1' was not found")));
  EXPECT_EQ(missing.purchaseDate(), bought);
}

TEST_F(ProductPurchaseDateTest, StoringAllDatesReplacesTheUsersDates) {
  const GameReleaseKey other("steam_2");
  const GameReleaseKey third("epic_it's");
  storeLibraryReleases(session, 7, {purchasedGame, other, third});
  storeLibraryReleases(session, 8, {purchasedGame});
  storeProductPurchaseDates(session, 7, {ProductPurchaseDate(purchasedGame, 7, bought, added)});
  storeProductPurchaseDates(session, 8, {ProductPurchaseDate(purchasedGame, 8, bought, added)});

  storeProductPurchaseDates(session, 7,
                            {ProductPurchaseDate(other, 9, bought, nullopt),
                             ProductPurchaseDate(other, 7, added, added), ProductPurchaseDate(third, 7)});
  EXPECT_EQ(keysWithDates(7), (std::vector<std::string>{"epic_it's", "steam_2"}));
  EXPECT_EQ(keysWithDates(9), std::vector<std::string>{});
  ProductPurchaseDate kept(other, 7);
  session >> kept;
  EXPECT_EQ(kept.purchaseDate(), bought);
  EXPECT_FALSE(kept.addedDate());
  EXPECT_EQ(keysWithDates(8), std::vector<std::string>{"steam_1"});

  storeProductPurchaseDates(session, 7, {});
  EXPECT_EQ(keysWithDates(7).size(), 2u);
}

TEST_F(ProductPurchaseDateTest, AFailedReplacementKeepsTheOldDates) {
  storeLibraryReleases(session, 7, {purchasedGame});
  storeProductPurchaseDates(session, 7, {ProductPurchaseDate(purchasedGame, 7, bought, added)});
  // "steam_9" has no "ReleaseKeys" row, so the insert breaks a foreign key.
  EXPECT_ANY_THROW(storeProductPurchaseDates(session, 7, {ProductPurchaseDate(GameReleaseKey("steam_9"), 7)}));
  EXPECT_EQ(allProductPurchaseDatesFor(session, 7), std::vector{ProductPurchaseDate(purchasedGame, 7, bought, added)});

  {
    DatabaseSessionLockGuard guard("caller", session);
    session.begin();
    EXPECT_ANY_THROW(storeProductPurchaseDates(session, 7, {ProductPurchaseDate(GameReleaseKey("steam_9"), 7)}));
    session.commit();
  }
  EXPECT_EQ(allProductPurchaseDatesFor(session, 7).size(), 1u);
}

TEST_F(ProductPurchaseDateTest, LargeListsAreStoredInFull) {
  std::vector<GameReleaseKey> keys;
  std::vector<ProductPurchaseDate> dates;
  for (int index = 0; index < 450; ++index) {
    keys.emplace_back("steam_" + std::to_string(index));
    dates.emplace_back(keys.back(), 7, bought, added);
  }
  storeLibraryReleases(session, 7, keys);
  storeProductPurchaseDates(session, 7, dates);
  EXPECT_EQ(allProductPurchaseDatesFor(session, 7).size(), 450u);
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
