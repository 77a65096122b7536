#include "website_data_legacy/product_details_download.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/http_request.h"
#include "http/tests/http_test_support.h"
#include "product_storage/tavrel_db.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_backend.h"
#include "website_data/tests/product_database_fixture.h"
#include "website_data_legacy/product_details_storage.h"

namespace tavrel::website_data_legacy {
namespace {

using namespace std::chrono_literals;
using fundamentals::ProductId;
using fundamentals::language::Language;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;
using test_support::TestBackend;
using ::testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

[[maybe_unused]] const bool downloadTestLogging = test_support::startTestLoggerBeforeTests({});

std::string downloadableDocument(const std::string& id, const std::string& type = "game") {
  return R"({"id": )" + id + R"(, "title": "Game )" + id + R"(", "game_type": ")" + type +
         R"(", "links": {}, "images": {"icon": "//i/)" + id + R"(.png"}, "downloads": {"installers": []},
              "languages": {"en-US": "English"}})";
}

class ProductDetailsDownloadTest : public website_data::testing_support::ProductDatabaseTest {
protected:
  void SetUp() override {
    ProductDatabaseTest::SetUp();
    http::testing_support::pointServicesAt(backend_, {"zarn-api"});
  }

  std::deque<ProductDetails> getMany(const std::set<ProductId>& products, bool allowLimitedDetails = false) {
    return http::testing_support::runOffMainThread([&] {
      return getManyProductDetails(*manager_, abort_, products, english_, allowLimitedDetails, "test caller");
    });
  }

  std::unique_ptr<http::HttpClientManager> manager_ = http::testing_support::makeTestManager();
  fundamentals::AbortSignal abort_;
  const Language english_{"en-US"};
  // Destroyed first, so that an answer still held back ends before the stack goes.
  TestBackend backend_{TestBackend::Scheme::Https};
};

TEST_F(ProductDetailsDownloadTest, FullAndShortRequests) {
  const auto full = createDownloadProductDetailsRequest(ProductId("10"), Language("de-DE"), true);
  EXPECT_EQ(full.authenticationMethod, http::HttpRequest::AuthenticationMethod::AuthorizationHeader);
  EXPECT_EQ(full.priority, http::HttpRequest::Priority::High);
  EXPECT_EQ(full.endpoint.host, "127.0.0.1");
  EXPECT_EQ(full.endpoint.port, backend_.port());
  EXPECT_EQ(full.path.toStdString(), "products/10");
  EXPECT_EQ(full.query.parameters,
            http::QueryParameters::Map(
                {{"expand", "downloads,expanded_dlcs,related_products,changelog"}, {"locale", "de-DE"}}));
  EXPECT_EQ(full.headers.find("Cookie"), "zarn_language=de-DE");
  EXPECT_EQ(full.timeout, 20);
  EXPECT_TRUE(full.useETagCache);

  const auto brief = createDownloadProductDetailsRequest(ProductId("10"), Language("de-DE"));
  EXPECT_EQ(brief.authenticationMethod, http::HttpRequest::AuthenticationMethod::NoAuthentication);
  EXPECT_EQ(brief.path.toStdString(), "v1/games/10");
  EXPECT_EQ(brief.query.parameters, http::QueryParameters::Map({{"locale", "de-DE"}}));
}

TEST_F(ProductDetailsDownloadTest, DownloadsInTextOrderStoresAndThenAnswersFromTheDatabase) {
  backend_.route("GET", "/products/10", CannedResponse{.body = downloadableDocument("10")});
  backend_.route("GET", "/products/9", CannedResponse{.body = downloadableDocument("9")});

  test_support::LogCapture log;
  const auto first = getMany({ProductId("9"), ProductId("10")});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].productId.str(), "10");
  EXPECT_EQ(first[1].productId.str(), "9");
  const auto requests = backend_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/products/10");
  EXPECT_THAT(requests[0].query, HasSubstr("locale=en-US"));
  EXPECT_EQ(requests[0].header("Cookie"), "zarn_language=en-US");
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_THAT(log.lines(), HasSubstr("getManyProductDetails return 2 results (2 new)"));

  const auto second = getMany({ProductId("9"), ProductId("10")});
  EXPECT_EQ(backend_.requestCount(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].images, R"({"icon":"https://i/9.png"})");
  EXPECT_THAT(log.lines(), HasSubstr("getManyProductDetails return 2 results (0 new)"));

  EXPECT_TRUE(getMany({}).empty());
  EXPECT_THAT(log.lines(), HasSubstr("getManyProductDetails return 0 results (0 new)"));
}

TEST_F(ProductDetailsDownloadTest, ShortDownloadGivesTheHalDocument) {
  backend_.route("GET", "/v1/games/42",
                 CannedResponse{.body = R"({
    "_embedded": {"product": {"id": 42, "title": "Hal Game", "_links": {}}},
    "_links": {"icon": {"href": "//img.example/icon.png"}}})",
                                .delay = 200ms});
  const auto body = http::testing_support::runOffMainThread(
      [&] { return downloadProductDetails(*manager_, abort_, ProductId("42"), english_, false); });
  const auto request = backend_.requests("/v1/games/42").at(0);
  EXPECT_EQ(request.query, "locale=en-US");
  EXPECT_FALSE(request.header("Authorization"));

  const ProductDetails details(*Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>(), english_,
                               ProductDetails::now());
  EXPECT_EQ(details.title, "Hal Game");
  EXPECT_EQ(details.images,
            R"({"icon":"https://img.example/icon.png","sidebarIcon":"https://img.example/icon_sbicon.png",)"
            R"("sidebarIcon2x":"https://img.example/icon_sbicon_2x.png"})");
  EXPECT_FALSE(details.hasExtendedProperties());
}

// A failed download gives an empty record that never replaces the stored copy; a DLC is returned
// but not stored.
TEST_F(ProductDetailsDownloadTest, FailedDownloadsGiveEmptyRecordsThatAreNotStored) {
  ProductDetails limited(ProductId("11"), english_, ProductDetails::now());
  limited.title = "Stored title";
  {
    TavrelDb db("store limited");
    db.session() << limited;
  }
  backend_.route("GET", "/products/11", CannedResponse{.status = 404});
  backend_.route("GET", "/products/12", CannedResponse{.body = "not json"});
  backend_.route("GET", "/products/13", CannedResponse{.body = downloadableDocument("13", "dlc")});

  test_support::LogCapture log;
  const auto result = getMany({ProductId("11"), ProductId("12"), ProductId("13")});
  ASSERT_EQ(result.size(), 3u);
  EXPECT_TRUE(result[0].empty());
  EXPECT_TRUE(result[1].empty());
  EXPECT_EQ(result[2].productType, fundamentals::ProductType::dlc);
  EXPECT_THAT(log.lines(), HasSubstr("Failed getting product details for product '11', error code '404"));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to deserialize product details"));
  EXPECT_THAT(log.lines(), HasSubstr("Skipped serializing product details of '13' because its type is: 'dlc'."));
  EXPECT_THAT(log.lines(), HasSubstr("getManyProductDetails return 3 results (1 new)"));

  EXPECT_EQ(storedProductDetails(ProductId("11"), english_, "test").title, "Stored title");
  EXPECT_FALSE(hasProductDetails(ProductId("12"), english_));
  EXPECT_FALSE(hasProductDetails(ProductId("13"), english_));

  backend_.clearRequests();
  const auto limitedAllowed = getMany({ProductId("11")}, true);
  ASSERT_EQ(limitedAllowed.size(), 1u);
  EXPECT_EQ(limitedAllowed[0].title, "Stored title");
  EXPECT_EQ(backend_.requestCount(), 0u);
}

TEST_F(ProductDetailsDownloadTest, AbortEndsASlowDownloadAtOnce) {
  backend_.route("GET", "/products/10", CannedResponse{.body = downloadableDocument("10"), .delay = 5s});
  auto abortLater = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(100ms);
    abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  });
  const auto start = std::chrono::steady_clock::now();
  const auto result = getMany({ProductId("10")});
  abortLater.get();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].empty());
  EXPECT_FALSE(hasProductDetails(ProductId("10"), english_));
}

}  // namespace
}  // namespace tavrel::website_data_legacy
