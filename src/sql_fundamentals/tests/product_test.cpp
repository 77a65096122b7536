#include "sql_fundamentals/product.h"

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::nullopt;
using fundamentals::Optional;
using fundamentals::ProductId;
using namespace Poco::Data::Keywords;
using test_support::messageOf;

Product bare(const char* id, Optional<ProductId> parent = nullopt) {
  return Product(ProductId(id), nullopt, std::move(parent));
}

class ProductTest : public test_fixtures::ProductTablesTest {
protected:
  Product read(const char* id) {
    Product product = bare(id);
    session >> product;
    return product;
  }
};

TEST(ProductValuesTest, TextFormsOrderAndSelfParents) {
  EXPECT_EQ(fmt::format("{}", bare("7")), "ID=7, name='<unknown>', parent ID=<none>");
  EXPECT_EQ(fmt::format("{}", Product(ProductId("12"), "Extra", ProductId("7"))), "ID=12, name='Extra', parent ID=7");
  EXPECT_TRUE(bare("10") < bare("9"));
  EXPECT_EQ(Product({ProductId("7"), "A"}), bare("7"));
  EXPECT_EQ(messageOf<error_handling::TracedError>([] { bare("7", ProductId("7")); }),
            "The parent of a product cannot be itself.");

  const ProductFamily family(bare("7"), std::set{bare("10"), bare("9")});
  EXPECT_EQ(fmt::format("{}", family),
            "base=ID=7, name='<unknown>', parent ID=<none>, family={ID=10, name='<unknown>', parent ID=7, ID=7, "
            "name='<unknown>', parent ID=<none>, ID=9, name='<unknown>', parent ID=7}");
  EXPECT_EQ(
      messageOf<error_handling::TracedError>([] { ProductFamily(bare("7"), std::set{bare("8", ProductId("3"))}); }),
      "Product '8' has parent ID set to '3' (expected: 7)");
}

TEST_F(ProductTest, AnExistingRowIsNeverChanged) {
  EXPECT_EQ(Product(ProductId("7"), "A", nullopt).store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(Product(ProductId("7"), "B", nullopt).store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(read("7").name(), Optional<std::string>("A"));
  EXPECT_TRUE(GameReleaseKeySerialisation(fundamentals::GameReleaseKey("zarn_7")).exists(session));
}

TEST_F(ProductTest, ADlcBringsABareRowOfItsBaseGame) {
  session << bare("12", ProductId("7"));
  const Product base = read("7");
  EXPECT_FALSE(base.name());
  EXPECT_FALSE(base.parentId());
  EXPECT_EQ(read("12").parentId(), Optional<ProductId>(ProductId("7")));
}

TEST_F(ProductTest, RefusalsAndMissingRows) {
  EXPECT_EQ(Product(ProductId::Empty, nullopt, nullopt).store(session).second,
            "Product ID cannot be empty when storing a product.");
  Product missing(ProductId("42"), "kept", nullopt);
  EXPECT_EQ(missing.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity, std::string("Entity for product '42' is missing.")));
  EXPECT_EQ(missing.name(), Optional<std::string>("kept"));
  EXPECT_FALSE(bare("").exists(session));
  EXPECT_THROW(deleteEntry(session, bare("7")), std::logic_error);
}

TEST_F(ProductTest, GameNamesFallBackToTheId) {
  session << Product(ProductId("7"), "The Game", nullopt) << bare("8");
  EXPECT_EQ(lookUpGameName(ProductId("7"), session), "The Game");
  EXPECT_EQ(lookUpGameName(ProductId("8"), session), "8");
  EXPECT_EQ(lookUpGameName(ProductId("9"), session), "9");
  EXPECT_TRUE(session);
}

TEST_F(ProductTest, FamiliesAreReadAndStoredWithTheirDlcs) {
  const ProductFamily family(Product(ProductId("7"), "Base", nullopt),
                             std::map<ProductId, std::string>{{ProductId("10"), "Ten"}, {ProductId("9"), "Nine"}});
  EXPECT_EQ(family.store(session).first, DatabaseOperationResult::Inserted);

  ProductFamily read(bare("7"), std::set<Product>{});
  EXPECT_EQ(read.retrieve(session).first, DatabaseOperationResult::Retrieved);
  std::vector<std::string> members;
  for (const auto& member : read.family()) members.push_back(member.id().str() + ":" + member.name().value_or("-"));
  EXPECT_EQ(members, (std::vector<std::string>{"10:Ten", "7:Base", "9:Nine"}));
  EXPECT_EQ(read.base().name(), Optional<std::string>("Base"));

  ProductFamily missing(bare("5"), std::set<Product>{});
  EXPECT_EQ(missing.retrieve(session).second, "Base product '5' missing when retrieving product family.");
}

TEST_F(ProductTest, OnlyMissingDlcsAreStored) {
  session << bare("8", ProductId("7"));
  const auto added = storeMissingDlcs(bare("7"), {ProductId("8"), ProductId("9")}, session);
  EXPECT_EQ(added.family(), (std::set{bare("7"), bare("9")}));
  EXPECT_EQ(read("9").parentId(), Optional<ProductId>(ProductId("7")));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
