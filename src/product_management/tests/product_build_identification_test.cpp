#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_management/product_build_identification.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_management {
namespace {

using client_base::GameDataChangedReason;
using fundamentals::nullopt;
using fundamentals::ProductId;
using fundamentals::language::Language;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::now;
using sql_fundamentals::DatabaseOperationResult;
using test_fixtures::Announcements;
using ::testing::HasSubstr;

const Language targetEnglish("en-US");

ProductBuildIdentification targetBuildOf(std::set<ProductId> dlcs, fundamentals::Optional<std::string> branch = "beta",
                                         fundamentals::Optional<std::uint64_t> latest = nullopt) {
  return ProductBuildIdentification(ProductId("1"), 100u, std::move(dlcs), targetEnglish, std::move(branch), latest);
}

std::string textOf(const ProductModificationTarget& target) {
  std::ostringstream text;
  text << target;
  return text.str();
}

// Base product 1 with DLCs 2 and 3, and build 100 of 1 in English.
class ProductModificationTargetTest : public test_fixtures::ProductDatabaseTest {
protected:
  ProductModificationTargetTest() {
    session() << "INSERT INTO Products (id, parentId) VALUES (1, NULL), (2, 1), (3, 1);", now;
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (1, 100, ?);",
        bind(sql_fundamentals::readLanguageId(session(), targetEnglish)), now;
  }

  ProductModificationTarget read() {
    ProductModificationTarget target(ProductId("1"));
    session() >> target;
    return target;
  }

  int targetRows() { return count("SELECT COUNT(*) FROM ModificationTargets;"); }
};

TEST_F(ProductModificationTargetTest, StoresOnceAndReadsBack) {
  const ProductModificationTarget target(targetBuildOf({ProductId("2"), ProductId("3")}), "/games/One");
  test_support::LogCapture log;
  EXPECT_EQ(target.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(target.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  const auto lines = log.lines();
  EXPECT_EQ(lines.find("Stored product modification target"), lines.rfind("Stored product modification target"));
  EXPECT_EQ(read(), target);
  EXPECT_EQ(targetRows(), 3);

  // Folder names are case-sensitive here.
  EXPECT_EQ(ProductModificationTarget(target.productBuild, "/games/ONE").store(session()).first,
            DatabaseOperationResult::Inserted);
  // The latest build id is never stored, so such a target is written every time.
  const ProductModificationTarget withLatest(targetBuildOf({ProductId("2"), ProductId("3")}, "beta", 7u), "/games/ONE");
  EXPECT_EQ(withLatest.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(withLatest.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_FALSE(read().productBuild.latestBuildId);
}

// The rows of dropped DLCs go, so a later read does not list them again.
TEST_F(ProductModificationTargetTest, StoringFewerDlcsDropsTheOthers) {
  session() << ProductModificationTarget(targetBuildOf({ProductId("2"), ProductId("3")}), "/games/One");
  const ProductModificationTarget fewer(targetBuildOf({ProductId("3")}, nullopt), "/games/One");
  session() << fewer;
  EXPECT_EQ(read(), fewer);
  EXPECT_FALSE(read().productBuild.branch);
  EXPECT_EQ(count("SELECT COUNT(*) FROM BaseModificationTargets WHERE branch IS NULL;"), 1);
  EXPECT_EQ(targetRows(), 2);
  EXPECT_EQ(announced(), (Announcements{{"zarn_1", GameDataChangedReason::ProductChanged},
                                        {"zarn_1", GameDataChangedReason::ProductChanged}}));

  sql_fundamentals::deleteEntry(session(), ProductModificationTarget(ProductId("1")));
  EXPECT_EQ(targetRows(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM BaseModificationTargets;"), 0);
  EXPECT_FALSE(ProductModificationTarget(ProductId("1")).exists(session()));
}

// An unknown language has no code to look up: such a target is refused before any statement.
TEST_F(ProductModificationTargetTest, RefusesIncompleteTargets) {
  struct Case {
    ProductModificationTarget target;
    std::string message;
  };
  const std::vector<Case> cases{
      {ProductModificationTarget(ProductBuildIdentification(ProductId("1"), 100u, {}, Language(), nullopt, nullopt),
                                 "/g"),
       "The product modification target for '1' cannot have an unknown language."},
      {ProductModificationTarget(
           ProductBuildIdentification(ProductId("1"), nullopt, {}, targetEnglish, nullopt, nullopt), "/g"),
       "Build ID must be specified when retrieving a product modification target for '1'."},
      {ProductModificationTarget(ProductId("")),
       "Product ID must be specified when retrieving a product modification target."}};
  const auto changes = totalChanges();
  for (const auto& [target, message] : cases) {
    EXPECT_EQ(target.store(session()), std::make_pair(DatabaseOperationResult::InvalidData, message));
  }
  EXPECT_EQ(totalChanges(), changes);

  ProductModificationTarget missing(ProductId("1"));
  EXPECT_EQ(missing.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Entity for product modification target for product '1' is missing.")));
  EXPECT_THROW(ProductModificationTarget(ProductId("")).exists(session()), sql_fundamentals::GeneralDatabaseError);
  EXPECT_THROW(ProductModificationTarget(ProductId("")).remove(session()), sql_fundamentals::GeneralDatabaseError);
}

TEST(ProductBuildIdentificationTest, TextFormsAndEquality) {
  EXPECT_EQ(textOf(ProductModificationTarget(ProductId("1"))),
            "productId '1' (language 'Unknown' buildId '0' latestBuildId '0' branch '(none)' dlcs ''), "
            "installation path=''");
  EXPECT_EQ(toString(targetBuildOf({ProductId("2"), ProductId("10")}, "beta", 7u)),
            "productId '1' (language 'English' buildId '100' latestBuildId '7' branch 'beta' dlcs '10 2')");
  EXPECT_EQ(targetBuildOf({ProductId("2")}), targetBuildOf({ProductId("2")}));
  EXPECT_NE(targetBuildOf({ProductId("2")}), targetBuildOf({ProductId("3")}));
  EXPECT_NE(targetBuildOf({}, nullopt), targetBuildOf({}, "beta"));
  EXPECT_NE(targetBuildOf({}, "beta", 1u), targetBuildOf({}, "beta"));
}

}  // namespace
}  // namespace tavrel::product_management
