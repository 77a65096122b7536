#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/product_information_parsing.h"
#include "content_system/raw_product_information.h"
#include "content_system_base/content_system_errors.h"
#include "tests/support/thrown_message.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::ManifestParsingError;
using fundamentals::ProductId;
using fundamentals::language::Language;
using ::testing::HasSubstr;

RawProductInformation raw(const std::string& manifest, const std::string& depots, std::uint8_t generation) {
  RawProductInformation information;
  information.manifest = *json::Object::parse(manifest);
  information.depots = *json::Array<json::Object>::parse(depots);
  information.generation = generation;
  information.buildId = 55;
  return information;
}

ProductId id(const char* text) { return ProductId(std::string(text)); }

const Language english("en-US");
const Language neutral = Language::NeutralLanguage;

TEST(ProductInformationParsingTest, Generation1LanguagesNamesDlcsAndSyncFlag) {
  const auto information = raw(
      R"({"product": {"rootGameID": "1", "disableSync": true,
          "gameIDs": [{"gameID": "2", "name": {"en": "DLC"}}, {"gameID": "1", "name": {"Neutral": "Game"}},
                      {"gameID": "2", "name": {"en": "Later"}}]}})",
      R"([{"gameIDs": ["1"], "languages": ["English", "Neutral"]}, {"gameIDs": ["1"]},
          {"gameIDs": ["2"], "languages": ["English", "Klingonese"]}, {"redist": "x", "gameIDs": ["3"]},
          {"gameIDs": ["4"], "languages": ["Neutral"]}])",
      1);
  const auto languages = generation1::createAvailableProductLanguages(information);
  EXPECT_EQ(id("1"), languages.productId());
  EXPECT_EQ(55u, languages.buildId());
  // The neutral language added without clean-up stays beside English.
  EXPECT_EQ((std::set<Language>{english, neutral}), languages.languages().at(id("1")));
  EXPECT_EQ(std::set<Language>{english}, languages.languages().at(id("2")));
  EXPECT_EQ(std::set<Language>{neutral}, languages.languages().at(id("4")));
  EXPECT_EQ(0u, languages.languages().count(id("3")));

  const auto names = generation1::parseProductNames(information);
  EXPECT_EQ("Game", names.at(id("1")));
  EXPECT_EQ("DLC", names.at(id("2")));
  EXPECT_EQ(std::set<ProductId>{id("2")}, generation1::parseDlcProducts(id("1"), information));
  EXPECT_TRUE(generation1::parseDisableSync(information));
  EXPECT_FALSE(generation1::parseDisableSync(raw(R"({"product": {}})", "[]", 1)));
  EXPECT_EQ(std::set<Language>{neutral}, generation1::depotLanguages(Poco::JSON::Object()));
}

TEST(ProductInformationParsingTest, Generation1MalformedDocuments) {
  const auto nameError = [](const std::string& name) {
    return test_support::messageOf<ManifestParsingError>([&] {
      generation1::parseProductNames(
          raw(R"({"product": {"gameIDs": [{"gameID": "1", "name": )" + name + "}]}}", "[]", 1));
    });
  };
  EXPECT_EQ("More product names than 1", nameError(R"({"en": "a", "Neutral": "b"})"));
  EXPECT_EQ("Code different than 'en' or neutral", nameError(R"({"de": "a"})"));
  EXPECT_EQ("Null value inside 'gameIDs' array.", test_support::messageOf<ManifestParsingError>([] {
              generation1::parseProductNames(raw(R"({"product": {"gameIDs": [null]}})", "[]", 1));
            }));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { generation1::parseDlcProducts(id("1"), raw(R"({"product": {}})", "[]", 1)); }),
              HasSubstr("Failed to locate JSON field 'gameIDs'. Game DLC manifest"));
  EXPECT_EQ("Missing key 'gameIDs'.", test_support::messageOf<ManifestParsingError>([] {
              generation1::createAvailableProductLanguages(raw(R"({"product": {"rootGameID": "1"}})", "[{}]", 1));
            }));
  EXPECT_EQ("Failed to create the available game versions.", test_support::messageOf<ManifestParsingError>([] {
              generation1::createAvailableProductLanguages(raw(R"({"product": {}})", "[]", 1));
            }));
  EXPECT_EQ("Failed to parse disable sync.", test_support::messageOf<ManifestParsingError>([] {
              generation1::parseDisableSync(raw(R"({"product": {"disableSync": null}})", "[]", 1));
            }));
}

TEST(ProductInformationParsingTest, Generation2LanguagesNamesAndDlcs) {
  const auto information = raw(
      R"({"baseProductId": "1", "products": [{"productId": "7", "name": "DLC"}, {"productId": "1", "name": "Game"}]})",
      R"([{"productId": "1", "languages": ["en-US", "*"]}, {"productId": "7", "languages": ["xx-XX", "yy"]},
              {"productId": "8"}])",
      2);
  const auto languages = generation2::createAvailableProductLanguages(information);
  EXPECT_EQ(id("1"), languages.productId());
  EXPECT_EQ(std::set<Language>{english}, languages.languages().at(id("1")));
  EXPECT_TRUE(languages.languages().at(id("7")).empty());
  EXPECT_EQ(std::set<Language>{neutral}, languages.languages().at(id("8")));
  EXPECT_EQ("DLC", generation2::parseProductNames(information).at(id("7")));
  EXPECT_EQ(std::set<ProductId>{id("7")}, generation2::parseDlcProducts(id("1"), information));

  EXPECT_EQ("Null value inside 'products' array.", test_support::messageOf<ManifestParsingError>([] {
              generation2::parseDlcProducts(id("1"), raw(R"({"products": [null]})", "[]", 2));
            }));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { generation2::parseProductNames(raw(R"({"products": [{"productId": "1"}]})", "[]", 2)); }),
              HasSubstr("JSON Field 'name' is null (or does not exist). Product object"));
  EXPECT_THAT(test_support::messageOf<ManifestParsingError>(
                  [] { generation2::createAvailableProductLanguages(raw("{}", R"([{"productId": "1"}])", 2)); }),
              HasSubstr("JSON Field 'baseProductId' is null (or does not exist). Game manifest"));
}

}  // namespace
}  // namespace tavrel::content_system::internals
