#include "website_data/product_authorization.h"

#include <chrono>
#include <string>

#include <Poco/Data/Session.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "website_data/tests/product_database_fixture.h"

namespace tavrel::website_data {
namespace {

using namespace std::chrono_literals;
using product_storage::tavrel_db::TavrelDb;
using sql_fundamentals::DatabaseOperationResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::useEnvironment;

[[maybe_unused]] const bool authorizationTestLogging = test_support::startTestLoggerBeforeTests({});

ProductAuthorization::TimePoint authorizationTestTime() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::sys_seconds{1700000000s}) + 123456us;
}

ProductAuthorization pair(const std::string& id, const std::string& clientId, const std::string& secret) {
  return ProductAuthorization(fundamentals::ProductId(id), clientId, secret, authorizationTestTime());
}

ProductAuthorization read(const std::string& id) {
  TavrelDb db("read authorization");
  ProductAuthorization authorization{fundamentals::ProductId(id)};
  db.session() >> authorization;
  return authorization;
}

DatabaseOperationResult store(const ProductAuthorization& authorization) {
  auto result = authorization.store(TavrelDb("store authorization").session());
  return result.first;
}

int countRows(const std::string& sql) {
  TavrelDb db("count authorizations");
  int count = 0;
  db.session() << sql, Poco::Data::Keywords::into(count), Poco::Data::Keywords::now;
  return count;
}

using ProductAuthorizationTest = testing_support::ProductDatabaseTest;

TEST_F(ProductAuthorizationTest, MissingPairIsRetrievedEmptyAndLoadsAsNothing) {
  TavrelDb db("missing");
  ProductAuthorization authorization{fundamentals::ProductId("42")};
  EXPECT_EQ(authorization.retrieve(db.session()).first, DatabaseOperationResult::Retrieved);
  EXPECT_TRUE(authorization.clientId().empty());
  EXPECT_TRUE(authorization.clientSecret().empty());

  test_support::LogCapture log;
  EXPECT_FALSE(tryLoadAuthorisedProduct(db.session(), fundamentals::ProductId("42")));
  EXPECT_THAT(log.lines(), HasSubstr("There is not any authorisation values for '42' in the database."));
}

TEST_F(ProductAuthorizationTest, StoreInsertsThenAlwaysUpdatesAndKeepsTheSecretEncrypted) {
  EXPECT_EQ(store(pair("42", "client", "secret-one")), DatabaseOperationResult::Inserted);
  EXPECT_EQ(store(pair("42", "client", "secret-one")), DatabaseOperationResult::Updated);
  EXPECT_EQ(store(pair("42", "client", "secret-two")), DatabaseOperationResult::Updated);

  const auto stored = read("42");
  EXPECT_EQ(stored.clientId(), "client");
  EXPECT_EQ(stored.clientSecret(), "secret-two");
  EXPECT_EQ(stored.createdAt(), std::chrono::time_point_cast<std::chrono::seconds>(authorizationTestTime()));
  EXPECT_EQ(countRows("SELECT COUNT(*) FROM ProductAuthorizations WHERE clientSecret LIKE '%secret%';"), 0);
  EXPECT_EQ(countRows("SELECT COUNT(*) FROM Products WHERE id = 42;"), 1);

  TavrelDb db("load");
  test_support::LogCapture log;
  const auto loaded = tryLoadAuthorisedProduct(db.session(), fundamentals::ProductId("42"));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->clientSecret(), "secret-two");
  EXPECT_THAT(log.lines(), HasSubstr("Retrieved valid product authorisation for '42' from the database."));
}

// Each environment keeps its own pair: writing one never rewrites or flips the other.
TEST_F(ProductAuthorizationTest, EnvironmentsKeepTheirOwnPairs) {
  useEnvironment(true);
  EXPECT_EQ(store(pair("42", "production-client", "production-secret")), DatabaseOperationResult::Inserted);
  useEnvironment(false);
  EXPECT_TRUE(read("42").clientId().empty());
  {
    TavrelDb db("exists");
    EXPECT_FALSE(pair("42", "", "").exists(db.session()));
  }
  EXPECT_EQ(store(pair("42", "test-client", "test-secret")), DatabaseOperationResult::Inserted);
  EXPECT_EQ(store(pair("42", "test-client", "test-secret-2")), DatabaseOperationResult::Updated);

  EXPECT_EQ(read("42").clientSecret(), "test-secret-2");
  useEnvironment(true);
  EXPECT_EQ(read("42").clientId(), "production-client");
  EXPECT_EQ(read("42").clientSecret(), "production-secret");
  EXPECT_EQ(countRows("SELECT COUNT(*) FROM ProductAuthorizations WHERE productId = 42;"), 2);
}

TEST_F(ProductAuthorizationTest, BlankCredentialsFailOnTheTableChecks) {
  for (const auto& [clientId, secret] : {std::pair{"client", ""}, {"client", "  "}, {" ", "secret"}}) {
    TavrelDb db("blank");
    EXPECT_THROW(db.session() << pair("42", clientId, secret), std::exception) << clientId << "/" << secret;
  }
  EXPECT_EQ(countRows("SELECT COUNT(*) FROM ProductAuthorizations;"), 0);
}

TEST_F(ProductAuthorizationTest, LoadingFailureIsLoggedAndGivesNothing) {
  TavrelDb db("bad id");
  test_support::LogCapture log;
  EXPECT_FALSE(tryLoadAuthorisedProduct(db.session(), fundamentals::ProductId("not-a-number")));
  EXPECT_THAT(log.lines(), HasSubstr("Failure while loading the product authorisation for 'not-a-number'."));
}

TEST(ProductAuthorizationValue, ExpiresOnlyAfterExactlySevenDays) {
  const auto authorization = pair("42", "client", "secret");
  EXPECT_FALSE(authorization.isExpiredAt(authorizationTestTime() + 604800s));
  EXPECT_TRUE(authorization.isExpiredAt(authorizationTestTime() + 604800s + 1us));
  EXPECT_FALSE(ProductAuthorization(fundamentals::ProductId("42")).isExpired());
}

TEST(ProductAuthorizationValue, ComparesWithoutCreationTimeAndMasksTheSecret) {
  const auto first = pair("42", "client", "a-long-client-secret-value");
  const ProductAuthorization later(fundamentals::ProductId("42"), "client", "a-long-client-secret-value",
                                   authorizationTestTime() + 1h);
  EXPECT_EQ(first, later);
  EXPECT_LT(pair("100", "b", "b"), pair("99", "a", "a"));
  EXPECT_LT(pair("42", "a", "z"), pair("42", "b", "a"));
  EXPECT_LT(pair("42", "a", "a"), pair("42", "a", "b"));

  const auto text = fmt::format("{}", first);
  EXPECT_THAT(text, HasSubstr("product ID=42, client ID=client, client secret="));
  EXPECT_THAT(text, Not(HasSubstr("a-long-client-secret-value")));
}

}  // namespace
}  // namespace tavrel::website_data
