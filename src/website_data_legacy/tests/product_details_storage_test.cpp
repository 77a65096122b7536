#include "website_data_legacy/product_details_storage.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <Poco/Data/Session.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"
#include "website_data/tests/product_database_fixture.h"

namespace tavrel::website_data_legacy {
namespace {

using namespace std::chrono_literals;
using fundamentals::ProductId;
using fundamentals::language::Language;
using product_storage::tavrel_db::TavrelDb;
using sql_fundamentals::GeneralDatabaseError;
using ::testing::HasSubstr;
using website_data::testing_support::useEnvironment;
namespace keywords = Poco::Data::Keywords;

[[maybe_unused]] const bool storageTestLogging = test_support::startTestLoggerBeforeTests({});

// 12:34:56.789 on some day.
const ProductDetails::TimePoint storageTestTime = ProductDetails::TimePoint(
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 5}.time_since_epoch() + 12h + 34min + 56s + 789ms);

ProductDetails basicDetails(const std::string& id, const char* language = "en-US") {
  ProductDetails details(ProductId(id), Language(language), storageTestTime);
  details.title = "Title " + id;
  details.links = R"({"store":"x"})";
  details.images = R"({"icon":"https://i"})";
  return details;
}

ProductDetails fullDetails(const std::string& id) {
  auto details = basicDetails(id);
  details.availableLanguages = R"({"en-US":"English"})";
  details.downloads = R"({"installers":[]})";
  details.isPreorder = false;
  details.releaseDate = "2020-01-01";
  details.slug = "slug";
  details.inDevelopment = "true";
  return details;
}

int countOf(const std::string& sql) {
  TavrelDb db("count details");
  int count = 0;
  db.session() << sql, keywords::into(count), keywords::now;
  return count;
}

using ProductDetailsStorageTest = website_data::testing_support::ProductDatabaseTest;

TEST_F(ProductDetailsStorageTest, FullRecordRoundTripsToTheMinute) {
  {
    TavrelDb db("store");
    db.session() << fullDetails("10");
  }
  TavrelDb db("read");
  ASSERT_TRUE(hasProductDetails(db.session(), ProductId("10"), Language("en-US")));
  const auto stored = storedProductDetails(db.session(), ProductId("10"), Language("en-US"));
  const auto written = fullDetails("10");
  EXPECT_EQ(stored.storedAt, std::chrono::floor<std::chrono::minutes>(storageTestTime));
  EXPECT_EQ(stored.title, written.title);
  EXPECT_EQ(stored.images, written.images);
  EXPECT_EQ(stored.downloads, written.downloads);
  EXPECT_EQ(stored.isPreorder, false);
  EXPECT_EQ(stored.slug, "slug");
  EXPECT_FALSE(stored.inDevelopment);
  EXPECT_FALSE(stored.dlcs);
}

TEST_F(ProductDetailsStorageTest, BasicRecordReplacesTheRowAndLeavesNoDetails) {
  {
    TavrelDb db("store full");
    db.session() << fullDetails("10");
  }
  {
    TavrelDb db("store basic");
    db.session() << basicDetails("10");
  }
  const auto stored = storedProductDetails(ProductId("10"), Language("en-US"), "test");
  EXPECT_TRUE(stored.title);
  EXPECT_FALSE(stored.hasExtendedProperties());
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM LimitedDetails;"), 1);
}

TEST_F(ProductDetailsStorageTest, OtherTypesAreNotWritten) {
  for (const auto type : {fundamentals::ProductType::dlc, fundamentals::ProductType::pack}) {
    auto details = fullDetails("11");
    details.productType = type;
    test_support::LogCapture log;
    TavrelDb db("store dlc");
    db.session() << details;
    EXPECT_THAT(log.lines(), HasSubstr("Skipped serializing product details of '11' because its type is: '" +
                                       fundamentals::string_algorithms::toString(type) + "'."));
  }
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM Products WHERE id = 11;"), 0);
}

TEST_F(ProductDetailsStorageTest, OtherLanguageAndOtherEnvironmentAreNotSeen) {
  {
    TavrelDb db("store");
    db.session() << basicDetails("10", "de-DE");
  }
  EXPECT_TRUE(hasProductDetails(ProductId("10"), Language("de-DE")));
  EXPECT_FALSE(hasProductDetails(ProductId("10"), Language("en-US")));
  EXPECT_EQ(test_support::messageOf<GeneralDatabaseError>(
                [] { storedProductDetails(ProductId("10"), Language("en-US"), "test"); }),
            "Product Details for 10 not found in DB.");
  useEnvironment(true);
  EXPECT_FALSE(hasProductDetails(ProductId("10"), Language("de-DE")));
  TavrelDb db("remove in production");
  EXPECT_EQ(removeProductDetailsOlderThan(db.session(), storageTestTime + 24h), 0);
}

TEST_F(ProductDetailsStorageTest, RemovalTakesOnlyRowsOfEarlierMinutes) {
  TavrelDb db("remove");
  db.session() << basicDetails("10");
  auto older = basicDetails("12");
  older.storedAt -= 1min;
  db.session() << older;
  EXPECT_EQ(removeProductDetailsOlderThan(db.session(), storageTestTime), 1);
  EXPECT_TRUE(hasProductDetails(db.session(), ProductId("10"), Language("en-US")));
  EXPECT_FALSE(hasProductDetails(db.session(), ProductId("12"), Language("en-US")));
}

// A second connection holding a write transaction makes the write wait; the write is tried again
// 10 ms apart, at most 5 more times.
class LockedProductDatabase : public ProductDetailsStorageTest {
protected:
  void SetUp() override {
    ProductDetailsStorageTest::SetUp();
    const auto path = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    holder_.emplace("Holder", path, 15000ms);
    holder_->begin();
    *holder_ << "INSERT INTO Users (id) VALUES (99);", keywords::now;
    writer_.emplace("Impatient writer", path, 100ms);
  }
  void TearDown() override {
    writer_.reset();
    if (holder_->isTransaction()) holder_->rollback();
    holder_.reset();
    ProductDetailsStorageTest::TearDown();
  }

  std::optional<sql_fundamentals::DatabaseSession> holder_;
  std::optional<sql_fundamentals::DatabaseSession> writer_;
};

TEST_F(LockedProductDatabase, WriteGivesUpAfterFiveRetries) {
  test_support::LogCapture log;
  EXPECT_THROW(*writer_ << basicDetails("10"), GeneralDatabaseError);
  EXPECT_THAT(log.lines(), HasSubstr("The function 'Non-entity Stream Insertion: Impatient writer' invocation failed. "
                                     "It has retried 5/5 times."));
  EXPECT_FALSE(writer_->isWriteLocked());
}

TEST_F(LockedProductDatabase, WriteSucceedsOnceTheOtherConnectionEnds) {
  test_support::LogCapture log;
  const std::string firstFailure =
      "The function 'Non-entity Stream Insertion: Impatient writer' invocation failed. It has retried 0/5 times.";
  // The other connection ends only once the first attempt has failed.
  auto release = std::async(std::launch::async, [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (log.lines().find(firstFailure) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    holder_->rollback();
  });
  *writer_ << basicDetails("10");
  release.get();
  EXPECT_THAT(log.lines(), HasSubstr(firstFailure));
  EXPECT_TRUE(hasProductDetails(ProductId("10"), Language("en-US")));
}

}  // namespace
}  // namespace tavrel::website_data_legacy
