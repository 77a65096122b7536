#include "website_data/product_configuration_retrieval.h"

#include <chrono>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/constants.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "product_management/product_configuration.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "website_data/tests/store_services_fixture.h"

namespace tavrel::website_data {
namespace {

using namespace std::chrono_literals;
using product_management::OverlayConfiguration;
using product_management::ProductConfiguration;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;
using ::testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool retrievalLogging = test_support::startTestLoggerBeforeTests({});

const fundamentals::ProductId product{"1207658924"};
const std::string gamePath = "/components/tavrel_client/clients/game-client";

ProductConfiguration::CreationTime minutesAgo(std::chrono::minutes age) {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now() - age);
}

class ProductConfigurationRetrievalTest : public testing_support::StoreServicesTest {
protected:
  void SetUp() override {
    StoreServicesTest::SetUp();
    backend_.route(
        "GET", gamePath,
        CannedResponse{.body = R"({"content": {"Windows": {}, "MacOS": {"overlay": {"supported": true}}}})"});
  }
  void TearDown() override {
    std::filesystem::remove(fundamentals::constants::globalConfigurationFilePath());
    StoreServicesTest::TearDown();
  }

  ProductConfiguration retrieve(const std::string& clientId = "game-client") {
    return run([&] {
      TavrelDb db("retrieval test");
      return ProductConfigurationRetrieval(*manager_, abort_).retrieve(db.session(), product, clientId);
    });
  }

  // A stored copy without overlay, so that a fetched one (with overlay) can be told apart.
  void storeRow(ProductConfiguration::CreationTime createdAt) {
    TavrelDb db("retrieval test");
    db.session() << ProductConfiguration(product, fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt,
                                         createdAt);
  }

  fundamentals::Optional<ProductConfiguration> storedRow() {
    TavrelDb db("retrieval test");
    ProductConfiguration row(product);
    if (!sql_fundamentals::hasEntry(db.session(), row)) return fundamentals::nullopt;
    db.session() >> row;
    return row;
  }

  static void useInterval(std::uint32_t minutes) {
    preferences::ConfigurationProvider::initialize(
        json::Object::parse(R"({"intervals": {"productConfiguration": )" + std::to_string(minutes) + "}}"),
        preferences::EndpointOverrides::Apply);
  }
};

TEST_F(ProductConfigurationRetrievalTest, LocalOverrideWinsAndIsNeverStored) {
  test_support::writeTextFile(
      fundamentals::constants::globalConfigurationFilePath(),
      R"({"ProductConfiguration": {"1207658924": {"MacOS": {"overlay": {"supported": false}}}}})");
  storeRow(minutesAgo(1min));
  test_support::LogCapture log;
  const auto configuration = retrieve();
  ASSERT_TRUE(configuration.overlay());
  EXPECT_FALSE(configuration.isOverlaySupported());
  EXPECT_LT(std::chrono::system_clock::now() - configuration.createdAt(), 1min);
  EXPECT_THAT(log.lines(), HasSubstr("Using local override of product configuration for '1207658924'."));
  EXPECT_EQ(backend_.requestCount(), 0u);
  EXPECT_FALSE(storedRow()->overlay());

  test_support::writeTextFile(fundamentals::constants::globalConfigurationFilePath(),
                              R"({"ProductConfiguration": {"1207658924": {"MacOS": {"overlay": 5}}}})");
  test_support::LogCapture invalid;
  EXPECT_FALSE(retrieve().overlay());
  EXPECT_THAT(invalid.lines(), HasSubstr("Invalid local override of product configuration for '1207658924'"));
}

TEST_F(ProductConfigurationRetrievalTest, FreshRowIsUsedAndAStaleOneReplaced) {
  storeRow(minutesAgo(10079min));
  EXPECT_FALSE(retrieve().overlay());
  EXPECT_EQ(backend_.requestCount(), 0u);

  storeRow(minutesAgo(10080min));
  EXPECT_TRUE(retrieve().isOverlaySupported());
  EXPECT_EQ(backend_.requests(gamePath).size(), 1u);
  const auto replaced = storedRow();
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->isOverlaySupported());
  EXPECT_LT(std::chrono::system_clock::now() - replaced->createdAt(), 1min);
}

TEST_F(ProductConfigurationRetrievalTest, ConfiguredIntervalAndRowsFromTheFuture) {
  useInterval(1);
  storeRow(minutesAgo(2min));
  EXPECT_TRUE(retrieve().isOverlaySupported());
  storeRow(minutesAgo(-60min));
  EXPECT_FALSE(retrieve().overlay());
  EXPECT_EQ(backend_.requestCount(), 1u);
}

TEST_F(ProductConfigurationRetrievalTest, FailedFetchesFallBackToAStaleRowOnly) {
  test_support::LogCapture log;
  EXPECT_THROW(retrieve(""), std::logic_error);
  EXPECT_FALSE(storedRow());

  storeRow(minutesAgo(20000min));
  const auto stale = retrieve("");
  EXPECT_FALSE(stale.overlay());
  EXPECT_THAT(log.lines(), HasSubstr("Fetching product configuration for '1207658924' failed. Expired version will be "
                                     "used. Error: Empty client ID"));

  backend_.route("GET", gamePath, CannedResponse{.status = 404});
  storeRow(minutesAgo(20000min));
  EXPECT_FALSE(retrieve().overlay());
  EXPECT_TRUE(storedRow());
}

TEST_F(ProductConfigurationRetrievalTest, AbortedFetchLeavesTheDatabaseAlone) {
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  const auto configuration = retrieve();
  EXPECT_FALSE(configuration.overlay());
  EXPECT_FALSE(storedRow());
  EXPECT_EQ(backend_.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrel::website_data
