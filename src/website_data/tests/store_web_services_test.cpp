#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/json_error.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"
#include "website_data/catalog_api.h"
#include "website_data/review_api.h"
#include "website_data/tests/store_services_fixture.h"

namespace tavrel::website_data {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using fundamentals::language::Language;
using test_support::CannedResponse;
using ::testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool storeServicesLogging = test_support::startTestLoggerBeforeTests({});

std::set<ProductId> productIds(int count, int first = 100) {
  std::set<ProductId> ids;
  for (int index = 0; index < count; ++index) ids.insert(ProductId(std::to_string(first + index)));
  return ids;
}

std::vector<StoreReleaseKey> releaseKeys(int count) {
  std::vector<StoreReleaseKey> keys;
  for (int index = 0; index < count; ++index) keys.emplace_back(GameReleaseKey(ProductId(std::to_string(1 + index))));
  return keys;
}

const StoreLocale polishLocale{CountryCode{"PL"}, CurrencyCode{"PLN"}};

class StoreWebServicesTest : public testing_support::StoreServicesTest {
protected:
  fundamentals::Optional<ReviewScore> rating(const std::string& id) {
    return run([&] { return ReviewApi(*manager_, abort_).averageRating(GameReleaseKey(ProductId(id))); });
  }
  CatalogEntries catalog(const std::set<ProductId>& ids) {
    return run([&] { return CatalogApi(*manager_, abort_).catalog(ids, polishLocale, Language("de-DE")); });
  }
};

TEST_F(StoreWebServicesTest, AverageRatingRequestAndValues) {
  struct Case {
    std::string body;
    fundamentals::Optional<ReviewScore> expected;
  };
  const std::vector<Case> cases = {{R"({"value": 4.5})", 4.5}, {R"({"value": 0})", {}}, {R"({"value": -1})", {}}};
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto id = std::to_string(12345 + index);
    backend_.route("GET", "/v1/products/" + id + "/averageRating", CannedResponse{.body = cases[index].body});
    EXPECT_EQ(rating(id), cases[index].expected) << cases[index].body;
  }
  const auto request = backend_.requests("/v1/products/12345/averageRating").at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.header("Authorization"), "Bearer access");
  EXPECT_EQ(request.query, "");
}

TEST_F(StoreWebServicesTest, AverageRatingReplaysTheETag) {
  backend_.route("GET", "/v1/products/5/averageRating",
                 std::vector<CannedResponse>{{.headers = {{"ETag", "\"r1\""}}, .body = R"({"value": 3.5})"},
                                             {.status = 304, .headers = {{"ETag", "\"r1\""}}}});
  EXPECT_EQ(rating("5"), 3.5);
  EXPECT_EQ(rating("5"), 3.5);
  const auto requests = backend_.requests("/v1/products/5/averageRating");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header("If-None-Match"));
  EXPECT_EQ(requests[1].header("If-None-Match"), "\"r1\"");
}

TEST_F(StoreWebServicesTest, AverageRatingFailures) {
  backend_.route("GET", "/v1/products/1/averageRating", CannedResponse{.body = "{}"});
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] { rating("1"); }), HasSubstr("'value'"));
  for (const std::string body : {"null", "[1]", "not json"}) {
    backend_.route("GET", "/v1/products/2/averageRating", CannedResponse{.body = body});
    EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { rating("2"); }),
              "Failed to deserialize average rating response: '" + body + "'.");
  }
  backend_.route("GET", "/v1/products/3/averageRating", CannedResponse{.status = 404, .body = "gone"});
  try {
    rating("3");
    ADD_FAILURE() << "no error";
  } catch (const http::ResponseFetcherError& error) {
    EXPECT_THAT(error.message(), HasSubstr("Fetching average rating for game 'zarn_3' failed: gone"));
    EXPECT_EQ(error.status, http::HttpStatusCode::NotFound);
  }
}

TEST_F(StoreWebServicesTest, StoreProductStateNames) {
  using Traits = fundamentals::enum_traits::EnumTraits<StoreProductState>;
  const std::vector<std::string> names = {"default", "comingSoon", "preorder", "earlyAccess", "unavailable"};
  for (int number = 0; number < 5; ++number)
    EXPECT_EQ(Traits::toValueName(static_cast<StoreProductState>(number)), names[number]);
  EXPECT_EQ(fmt::format("{:f}", StoreProductState::earlyAccess), "3 (earlyAccess)");
  try {
    Traits::toValueName(static_cast<StoreProductState>(5));
    ADD_FAILURE() << "named";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(
        error.what(),
        "Unrecognised conversion of the strong enumeration type StoreProductState(5) to its weak type mapping.");
  }
}

TEST_F(StoreWebServicesTest, CatalogueCountLimits) {
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { catalog(productIds(9)); }),
            "Cannot request catalog data for 9 product(s): the minimum is 10");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { catalog(productIds(101)); }),
            "Cannot request catalog data for 101 product(s): the maximum is 100");
  EXPECT_EQ(backend_.requestCount(), 0u);
  backend_.route("GET", "/v1/catalog", CannedResponse{.body = R"({"products": []})"});
  EXPECT_TRUE(catalog(productIds(10)).empty());
  EXPECT_TRUE(catalog(productIds(100)).empty());
  EXPECT_EQ(backend_.requestCount(), 2u);
}

TEST_F(StoreWebServicesTest, CataloguePagesAndRequest) {
  backend_.route("GET", "/v1/catalog", [](const test_support::RecordedRequest& request) {
    if (request.query.find("page=") == std::string::npos)
      return CannedResponse{.body = R"({"pages": 3, "products": [{"id": "100"}]})"};
    if (request.query.find("page=1") != std::string::npos)
      return CannedResponse{.body = R"({"products": [{"id": "101"}]})"};
    return CannedResponse{.body = R"({"products": [{"id": "102"}]})"};
  });
  const auto entries = catalog(productIds(10));
  EXPECT_EQ(entries.size(), 3u);
  const auto requests = backend_.requests("/v1/catalog");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0].query, ::testing::Not(HasSubstr("page=")));
  EXPECT_THAT(requests[1].query, HasSubstr("page=1"));
  EXPECT_THAT(requests[2].query, HasSubstr("page=2"));
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer access");
  for (const std::string part :
       {"countryCode=PL", "currencyCode=PLN", "locale=de-DE", "offerIds=in:100,101,102,103,104,105,106,107,108,109"}) {
    EXPECT_THAT(requests[0].query, HasSubstr(part));
  }

  backend_.clearRequests();
  backend_.route("GET", "/v1/catalog",
                 std::vector<CannedResponse>{{.body = R"({"pages": 5, "products": [{"id": "100"}]})"},
                                             {.body = R"({"pages": 5})"}});
  EXPECT_EQ(catalog(productIds(10)).size(), 1u);
  EXPECT_EQ(backend_.requestCount(), 2u);
}

TEST_F(StoreWebServicesTest, CatalogueItems) {
  backend_.route("GET", "/v1/catalog", CannedResponse{.body = R"({"products": [
    {"id": "1", "reviewsRating": 45, "productState": "late", "operatingSystems": ["windows", "amiga"],
     "userPreferredLanguage": {"code": "de-DE", "inAudio": false},
     "tags": [{"slug": "rpg", "name": "RPG"}, {"slug": "x"}], "features": [{"slug": "coop", "name": "Co-op"}],
     "screenshots": ["https://s/1.png"], "coverHorizontal": "https://c/1.png"},
    {"id": "2", "reviewsRating": 0, "productState": "early-access", "userPreferredLanguage": {"code": "xx-XX"}},
    {"id": "3"},
    {"id": "1", "reviewsRating": 10}]})"});
  test_support::LogCapture log;
  const auto entries = catalog(productIds(10));
  ASSERT_EQ(entries.size(), 3u);
  const auto& [first, firstScore] = entries.at(ProductId("1"));
  EXPECT_EQ(firstScore, 4.5);
  EXPECT_EQ(first.state, StoreProductState::default_);
  ASSERT_EQ(first.supportedOperatingSystems.size(), 1u);
  EXPECT_EQ(first.supportedOperatingSystems[0].os, fundamentals::OsCompatibility::Windows);
  EXPECT_EQ(first.localizations, (ProductDetails::Localizations{{Language("de-DE"), {"text"}}}));
  EXPECT_EQ(first.tags, (std::vector<ProductDetails::Tag>{{"rpg", "RPG"}}));
  EXPECT_EQ(first.features, (std::vector<ProductDetails::Feature>{{"coop", "Co-op"}}));
  EXPECT_EQ(first.media.screenshots, std::vector<std::string>{"https://s/1.png"});
  EXPECT_EQ(first.horizontalCover, "https://c/1.png");
  EXPECT_EQ(entries.at(ProductId("2")).second, 0.0);
  EXPECT_EQ(entries.at(ProductId("2")).first.state, StoreProductState::earlyAccess);
  EXPECT_TRUE(entries.at(ProductId("2")).first.localizations.empty());
  EXPECT_FALSE(entries.at(ProductId("3")).second);
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("Unrecognized product state: 'late'. Setting to default."));
  EXPECT_THAT(lines, HasSubstr("Unrecognized OS slug: 'amiga'. Skipping."));
  EXPECT_THAT(lines, HasSubstr("Failed to deserialize item in 'tags' array"));

  backend_.route("GET", "/v1/catalog", CannedResponse{.body = R"({"products": [{"name": "no id"}]})"});
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] { catalog(productIds(10)); }),
              HasSubstr("Failed to parse individual response item."));
}

TEST_F(StoreWebServicesTest, PricingRefusesBadCountsAndLocales) {
  PricingApi pricing(*manager_, abort_);
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { pricing.personalizedPrices({}, polishLocale); }),
            "Cannot fetch personalized prices for 0 products.");
  EXPECT_EQ(
      test_support::messageOf<error_handling::TracedError>([&] { pricing.lowestPrices(releaseKeys(6), polishLocale); }),
      "Cannot fetch lowest prices for more than 5 products.");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] {
              pricing.personalizedPrices(releaseKeys(1), {CountryCode{}, CurrencyCode{"PLN"}});
            }),
            "Cannot fetch personalized prices with no country code.");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] {
              pricing.lowestPrices(releaseKeys(1), {CountryCode{"PL"}, CurrencyCode{}});
            }),
            "Cannot fetch lowest prices with no currency code.");
  EXPECT_EQ(backend_.requestCount(), 0u);
}

TEST_F(StoreWebServicesTest, PersonalizedPrices) {
  backend_.route("GET", "/v1/products/personalized_prices", CannedResponse{.body = R"({"prices": [
    {"productId": "1", "finalPrice": "10"}, {"productId": "1", "finalPrice": "99"}, {"productId": "3"}]})"});
  const auto prices =
      run([&] { return PricingApi(*manager_, abort_).personalizedPrices(releaseKeys(5), polishLocale); });
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(prices.at(GameReleaseKey(ProductId("1"))).get<std::string>("finalPrice"), "10");
  EXPECT_TRUE(prices.contains(GameReleaseKey(ProductId("3"))));
  const auto request = backend_.requests("/v1/products/personalized_prices").at(0);
  EXPECT_EQ(request.header("Authorization"), "Bearer access");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_THAT(request.query, HasSubstr("productIds=1,2,3,4,5"));
  EXPECT_THAT(request.query, HasSubstr("countryCode=PL"));
  EXPECT_THAT(request.query, HasSubstr("currencyCode=PLN"));

  for (const std::string body : {R"({"other": []})", R"({"prices": [{"price": 1}]})"}) {
    backend_.route("GET", "/v1/products/personalized_prices", CannedResponse{.body = body});
    EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] {
                  run([&] { PricingApi(*manager_, abort_).personalizedPrices(releaseKeys(1), polishLocale); });
                }),
                HasSubstr("Unexpected format of personalized prices response"));
  }
  backend_.route("GET", "/v1/products/personalized_prices", CannedResponse{.body = "[]"});
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] {
                run([&] { PricingApi(*manager_, abort_).personalizedPrices(releaseKeys(1), polishLocale); });
              }),
              HasSubstr("Failed to parse personalized prices response as JSON object: '[]'"));
}

TEST_F(StoreWebServicesTest, LowestPrices) {
  backend_.route("GET", "/v1/products/lowest_price_before_discount",
                 CannedResponse{.body = R"({"lowestPrice": {"1": 1999, "2": null}})"});
  const auto prices = run([&] { return PricingApi(*manager_, abort_).lowestPrices(releaseKeys(3), polishLocale); });
  ASSERT_EQ(prices.size(), 3u);
  EXPECT_EQ(prices.at(GameReleaseKey(ProductId("1"))), 1999u);
  EXPECT_FALSE(prices.at(GameReleaseKey(ProductId("2"))));
  EXPECT_FALSE(prices.at(GameReleaseKey(ProductId("3"))));
  EXPECT_FALSE(backend_.requests("/v1/products/lowest_price_before_discount").at(0).header("Authorization"));

  backend_.route("GET", "/v1/products/lowest_price_before_discount", CannedResponse{.body = "{}"});
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>(
                  [&] { run([&] { PricingApi(*manager_, abort_).lowestPrices(releaseKeys(1), polishLocale); }); }),
              HasSubstr("Unexpected format of lowest prices response"));
}

}  // namespace
}  // namespace tavrel::website_data
