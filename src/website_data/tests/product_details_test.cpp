#include "website_data/product_details.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/http_request.h"
#include "json/object.h"
#include "tests/support/log_capture.h"
#include "website_data/tests/store_services_fixture.h"

namespace tavrel::website_data {
namespace {

using fundamentals::ProductId;
using fundamentals::language::Language;
using ::testing::HasSubstr;

[[maybe_unused]] const bool productDetailsLogging = test_support::startTestLoggerBeforeTests({});

std::string withComma(const std::string& members) { return members.empty() ? "" : ", " + members; }

// The least valid document, with members added to the product, to "_embedded", to "_links" and
// to the top level.
std::string document(const std::string& embedded = "", const std::string& links = "", const std::string& top = "",
                     const std::string& product = "") {
  return R"({"_embedded": {"product": {"id": 42)" + withComma(product) + "}" + withComma(embedded) +
         R"(}, "_links": {)" + links + "}" + withComma(top) + "}";
}

TEST(ProductDetailsTest, LeastDocument) {
  test_support::LogCapture log;
  const auto details = ProductDetails::fromRaw(document());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->id, ProductId("42"));
  EXPECT_EQ(details->links, ProductDetails::Links{});
  EXPECT_TRUE(details->tags.empty() && details->features.empty() && details->localizations.empty());
  EXPECT_TRUE(details->supportedOperatingSystems.empty() && details->includedInProducts.empty());
  EXPECT_FALSE(details->horizontalCover);
  EXPECT_EQ(details->state, StoreProductState::default_);
  EXPECT_THAT(log.lines(), HasSubstr("No release status for '42'! Assuming default."));
  EXPECT_EQ(fmt::format("{}", *details),
            "Product Details: product=42, links={forum=<NULL>, store=<NULL>, support=<NULL>, logo=<NULL>}, tags=[{}], "
            "features=[{}], localizations=[{}], supported operating systems=[{}], media={screenshots=[], "
            "videos=[{}]}, state=default, horizontal cover='<NULL>', included in products={},");
}

TEST(ProductDetailsTest, FatalDocuments) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {R"({"_embedded": {"product": {"id": 42}}})", "Failed to locate JSON field '_links'. ProductDetails"},
      {document("", R"("forum": "https://forum")"), "as product details V2."},
      {document(R"("screenshots": ["https://s.png"])"), "as product details V2."},
      {R"({"_links": {}})", "Failed to locate JSON field '_embedded'. ProductDetails"},
  };
  for (const auto& testCase : cases) {
    test_support::LogCapture log;
    EXPECT_FALSE(ProductDetails::fromRaw(testCase.text)) << testCase.text;
    EXPECT_THAT(log.lines(), HasSubstr("Failed to parse JSON ("));
    EXPECT_THAT(log.lines(), HasSubstr(testCase.logged));
  }
  for (const std::string text : {"[1, 2]", "not json"}) {
    test_support::LogCapture log;
    EXPECT_FALSE(ProductDetails::fromRaw(text));
    EXPECT_THAT(log.lines(), ::testing::Not(HasSubstr("as product details V2")));
  }
}

TEST(ProductDetailsTest, ReleaseStatuses) {
  const std::vector<std::pair<std::string, StoreProductState>> cases = {
      {"default", StoreProductState::default_},        {"coming-soon", StoreProductState::comingSoon},
      {"preorder", StoreProductState::preorder},       {"early-access", StoreProductState::earlyAccess},
      {"unavailable", StoreProductState::unavailable}, {"Coming-Soon", StoreProductState::default_}};
  for (const auto& [text, state] : cases) {
    test_support::LogCapture log;
    const auto details = ProductDetails::fromRaw(document("", "", R"("releaseStatus": ")" + text + "\""));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->state, state) << text;
    EXPECT_EQ(log.lines().find("Unrecognized release status") != std::string::npos, text == "Coming-Soon") << text;
  }
  test_support::LogCapture log;
  EXPECT_EQ(releaseStatusToStoreProductState(ProductId("9"), std::string("gone")), StoreProductState::default_);
  EXPECT_THAT(log.lines(), HasSubstr("Unrecognized release status, 'gone', for product '9'! Falling back to default."));
}

TEST(ProductDetailsTest, ListsAndLinks) {
  test_support::LogCapture log;
  const auto details = ProductDetails::fromRaw(document(
      R"("properties": [{"slug": "rpg", "name": "RPG"}, {"slug": "x"}],
        "features": [{"id": "coop", "name": "Co-op"}],
        "localizations": [
          {"_embedded": {"language": {"code": "zz-ZZ", "name": "German"}, "localizationScope": {"type": "text"}}},
          {"_embedded": {"language": {"code": "de-DE"}, "localizationScope": {"type": "audio"}}},
          {"_embedded": {"language": {"code": "fr-FR"}}}],
        "supportedOperatingSystems": [
          {"operatingSystem": {"name": "Windows"}}, {"operatingSystem": {"name": "osx", "versions": "10.15+"}}],
        "screenshots": [{"_links": {"self": {"href": "https://s1.png"}}}, {"_links": {}}],
        "videos": [{"provider": "yt", "videoId": "v1", "thumbnailId": "t1"}])",
      R"("forum": {"href": "https://forum"}, "store": {}, "isIncludedInGames": [
          {"id": "7", "releaseStatus": "preorder", "isSecret": true},
          {"id": "7", "releaseStatus": "default", "isSecret": false},
          {"id": "8", "releaseStatus": "default"}])",
      R"("releaseStatus": "early-access")", R"("_links": {"image": {"href": "https://cover.png"}})"));
  ASSERT_TRUE(details);
  EXPECT_EQ(details->links.forum, "https://forum");
  EXPECT_FALSE(details->links.store);
  EXPECT_EQ(details->tags, (std::vector<ProductDetails::Tag>{{"rpg", "RPG"}}));
  EXPECT_EQ(details->features, (std::vector<ProductDetails::Feature>{{"coop", "Co-op"}}));
  EXPECT_EQ(details->localizations, (ProductDetails::Localizations{{Language("de-DE"), {"audio", "text"}}}));
  ASSERT_EQ(details->supportedOperatingSystems.size(), 1u);
  EXPECT_EQ(details->supportedOperatingSystems[0].os, fundamentals::OsCompatibility::MacOs);
  EXPECT_EQ(details->supportedOperatingSystems[0].versions, "10.15+");
  EXPECT_EQ(details->media.screenshots, std::vector<std::string>{"https://s1.png"});
  ASSERT_EQ(details->media.videos.size(), 1u);
  EXPECT_EQ(details->media.videos[0].thumbnailId, "t1");
  EXPECT_EQ(details->horizontalCover, "https://cover.png");
  EXPECT_EQ(details->state, StoreProductState::earlyAccess);
  EXPECT_EQ(details->includedInProducts,
            (ProductDetails::IncludedInProducts{{ProductId("7"), {StoreProductState::preorder, true}}}));
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("Unrecognized operatingSystem.name."));
  EXPECT_THAT(lines, HasSubstr("Failed to deserialize a localization item in product details for '42'"));
  EXPECT_THAT(lines, HasSubstr("Failed to deserialize a screenshot item in product details for '42'"));
  EXPECT_THAT(lines, HasSubstr("Failed parsing item in 'isIncludedInGames' array"));
  EXPECT_THAT(lines, HasSubstr("Failed to deserialize item in 'properties' array"));
}

TEST(ProductDetailsTest, Request) {
  testing_support::useEnvironment(true);
  const auto request = productDetailsRequest(ProductId("42"), Language("de-DE"));
  EXPECT_EQ(request.path.toStdString(), "v2/games/42");
  EXPECT_EQ(request.query.parameters, http::QueryParameters::Map({{"locale", "de-DE"}, {"nonComplete", "1"}}));
  EXPECT_EQ(request.authenticationMethod, http::HttpRequest::AuthenticationMethod::NoAuthentication);
  EXPECT_EQ(request.priority, http::HttpRequest::Priority::High);
  EXPECT_EQ(request.endpoint.scheme, http::Scheme::https);
  EXPECT_EQ(request.endpoint.port, 443);
  EXPECT_EQ(request.timeout, 20);
  EXPECT_TRUE(request.useETagCache);
  std::filesystem::remove(fundamentals::constants::environmentFilePath());
}

}  // namespace
}  // namespace tavrel::website_data
