#include "website_data_legacy/product_details.h"

#include <sstream>
#include <string>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/thrown_message.h"

namespace tavrel::website_data_legacy {
namespace {

using fundamentals::ProductType;
using fundamentals::language::Language;

Poco::JSON::Object::Ptr parseDocument(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

ProductDetails parseDetails(const std::string& text) {
  return ProductDetails(*parseDocument(text), Language("en-US"), ProductDetails::now());
}

std::string jsonText(const Poco::JSON::Object::Ptr& object) {
  std::ostringstream text;
  object->stringify(text, 0);
  return text.str();
}

const char* const plainDocument = R"({
  "id": 1207658924, "title": "Example", "game_type": "game",
  "links": {"store": "https://store.example/x"},
  "images": {"background": "//images.example/bg.jpg", "icon": "http://images.example/i.png", "logo": ""},
  "languages": {"en-US": "English", "de-DE": "Deutsch"},
  "downloads": {"installers": []}, "expanded_dlcs": [], "description": "A game.",
  "related_products": [{"id": 5}], "dlcs": {"products": []}, "screenshots": [], "videos": null,
  "changelog": "fixed", "in_development": false, "is_pre_order": true, "release_date": "2020-01-01",
  "slug": "example", "content_system_compatibility": {"windows": true, "osx": false}
})";

const char* const halDocument = R"({
  "_embedded": {"product": {"id": 42, "title": "Hal Game", "_links": {"image": {"href": "//img.example/x{formatter}.png"}}}},
  "_links": {"self": {"href": "https://api.example/v1/games/42"},
             "backgroundImage": {"href": "https://img.example/bg.png"},
             "icon": {"href": "https://img.example/dir.v2/a.b.png"},
             "requiresGames": [], "includesGames": [{"href": "x"}]},
  "languages": {"en-US": "English"}, "downloads": {"installers": []}
})";

TEST(ProductDetails, PlainDocumentKeepsEveryValueAsText) {
  const auto details = parseDetails(plainDocument);
  EXPECT_EQ(details.productId.str(), "1207658924");
  EXPECT_EQ(details.productType, ProductType::game);
  EXPECT_EQ(details.title, "Example");
  EXPECT_EQ(details.links, R"({"store":"https://store.example/x"})");
  EXPECT_EQ(details.images,
            R"({"background":"https://images.example/bg.jpg","icon":"https://images.example/i.png","logo":""})");
  EXPECT_EQ(details.relatedProducts, R"([{"id":5}])");
  EXPECT_FALSE(details.videos);
  EXPECT_EQ(details.inDevelopment, "false");
  EXPECT_EQ(details.isPreorder, true);
  EXPECT_EQ(details.contentSystemCompatibility, R"({"osx":false,"windows":true})");
  EXPECT_TRUE(details.hasExtendedProperties());
  EXPECT_FALSE(details.empty());
}

TEST(ProductDetails, HalDocumentHasOnlyBasicMembersAndBuildsItsImages) {
  const auto details = parseDetails(halDocument);
  EXPECT_EQ(details.productId.str(), "42");
  EXPECT_EQ(details.productType, ProductType::pack);
  EXPECT_EQ(details.title, "Hal Game");
  EXPECT_FALSE(details.hasExtendedProperties());
  EXPECT_FALSE(details.availableLanguages);
  const auto images = parseDocument(*details.images);
  EXPECT_EQ(images->getValue<std::string>("background"), "https://img.example/bg.png");
  EXPECT_EQ(images->getValue<std::string>("icon"), "https://img.example/dir.v2/a.b.png");
  EXPECT_EQ(images->getValue<std::string>("sidebarIcon"), "https://img.example/dir.v2/a.b_sbicon.png");
  EXPECT_EQ(images->getValue<std::string>("sidebarIcon2x"), "https://img.example/dir.v2/a.b_sbicon_2x.png");
  EXPECT_EQ(images->getValue<std::string>("logo"), "https://img.example/xtvr_logo.png");
  EXPECT_EQ(images->getValue<std::string>("logo2x"), "https://img.example/xtvr_logo_2x.png");
}

TEST(ProductDetails, ProductTypeFromGameTypeOrFromTheHalLinks) {
  const struct {
    const char* document;
    ProductType type;
  } cases[] = {
      {R"({"id": 1, "title": "t", "links": {}, "images": {}, "game_type": "dlc"})", ProductType::dlc},
      {R"({"id": 1, "title": "t", "links": {}, "images": {}, "game_type": "DLC"})", ProductType::unknown},
      {R"({"id": 1, "title": "t", "links": {}, "images": {}, "_links": {}})", ProductType::game},
      {R"({"_embedded": {"product": {"id": 1, "title": "t", "_links": {}}},
           "_links": {"requiresGames": [1], "includesGames": [2]}})",
       ProductType::dlc},
  };
  for (const auto& [document, type] : cases) EXPECT_EQ(parseDetails(document).productType, type) << document;
}

TEST(ProductDetails, IconWithoutDotGetsNoSidebarIcons) {
  const auto details = parseDetails(R"({"_embedded": {"product": {"id": 1, "title": "t", "_links": {}}},
                                        "_links": {"icon": {"href": "noextension"}}})");
  EXPECT_EQ(details.images, R"({"icon":"noextension"})");
}

TEST(ProductDetails, FailuresNameTheStepAndTheProduct) {
  const struct {
    const char* document;
    const char* message;
    const char* productId;
  } cases[] = {
      {R"({"title": "t"})", "Failed extracting id from product details object", ""},
      {R"({"id": 3, "links": {}, "images": {}, "game_type": "game"})",
       "Failed loading title from product details object.", "3"},
      {R"({"id": 3, "title": "t", "links": {}, "game_type": "game"})",
       "Failed loading images from product details object.", "3"},
      {R"({"id": 3, "title": "t", "links": {}, "images": {}})",
       "Failed loading product type from product details object.", "3"},
      {R"({"id": 3, "title": "t", "images": {}, "game_type": "game"})",
       "Failed loading links from product details object.", "3"},
  };
  for (const auto& [document, message, productId] : cases) {
    try {
      parseDetails(document);
      ADD_FAILURE() << "parsed " << document;
    } catch (const ProductDetailsParsingError& error) {
      EXPECT_EQ(error.message(), message);
      EXPECT_EQ(error.productId().str(), productId);
    }
  }
  EXPECT_TRUE(ProductDetailsParsingError().productId().empty());
}

TEST(ProductDetails, AsJsonReadsBackTheDocument) {
  auto details = parseDetails(plainDocument);
  details.description = "{not json";
  const auto json = details.asJson();
  std::vector<std::string> keys;
  json->getNames(keys);
  EXPECT_THAT(keys, ::testing::ElementsAre("id", "game_type", "title", "links", "images", "languages", "downloads",
                                           "expanded_dlcs", "related_products", "dlcs", "screenshots", "description",
                                           "changelog", "in_development", "is_pre_order", "release_date", "slug",
                                           "content_system_compatibility"));
  EXPECT_EQ(json->getValue<std::string>("id"), "1207658924");
  EXPECT_TRUE(json->getObject("languages"));
  EXPECT_TRUE(json->getArray("related_products"));
  EXPECT_EQ(json->getValue<std::string>("description"), "{not json");
  EXPECT_EQ(json->getValue<std::string>("in_development"), "false");
  EXPECT_TRUE(json->getValue<bool>("is_pre_order"));

  const ProductDetails reparsed(*json, details.language, details.storedAt);
  EXPECT_EQ(reparsed.downloads, details.downloads);
  EXPECT_EQ(reparsed.relatedProducts, details.relatedProducts);
  EXPECT_EQ(jsonText(reparsed.asJson()), jsonText(json));
}

TEST(ProductDetails, EmptyLooksAtBasicAndExtendedMembersOnly) {
  ProductDetails details(fundamentals::ProductId("1"), Language("en-US"), ProductDetails::now());
  EXPECT_TRUE(details.empty());
  details.description = "only a description";
  details.slug = "slug";
  EXPECT_TRUE(details.empty());
  details.releaseDate = "2020";
  EXPECT_FALSE(details.empty());
  EXPECT_TRUE(details.hasExtendedProperties());
  EXPECT_EQ(jsonText(ProductDetails(fundamentals::ProductId("1"), Language("en-US"), ProductDetails::now()).asJson()),
            R"({"id":"1","game_type":"game"})");
}

}  // namespace
}  // namespace tavrel::website_data_legacy
