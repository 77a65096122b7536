#include "website_data_legacy/product_details_traversal.h"

#include <string>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

namespace tavrel::website_data_legacy {
namespace {

using client_base::ExtrasId;
using fundamentals::ProductId;
using fundamentals::language::Language;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace product_details_traversal;

[[maybe_unused]] const bool traversalTestLogging = test_support::startTestLoggerBeforeTests({});

const char* const traversalBaseDownloads = R"({
  "bonus_content": [{"id": 123, "name": "Soundtrack", "type": "audio", "files": [{"id": 77}, {"id": 78}],
                     "total_size": 4096}],
  "installers": [{"id": "installer_mac", "name": "Installer", "files": [{"id": "a-1"}, {"id": "a-2"}]}]
})";

const char* const traversalDlcDownloads = R"([
  {"id": 20, "downloads": {"installers": [{"id": "dlc_one", "name": "DLC one", "files": []}]}},
  {"id": "4000000000", "downloads": {"patches": [{"id": "dlc_patch", "name": "Patch", "files": [{"id": "p"}],
                                                  "total_size": null}]}}
])";

ProductDetails traversalRecord() {
  ProductDetails record(ProductId("10"), Language("en-US"), ProductDetails::now());
  record.downloads = traversalBaseDownloads;
  record.dlcDownloads = traversalDlcDownloads;
  return record;
}

TEST(ProductDetailsTraversal, DlcIdsAreUnsigned64BitAndBadElementsAreSkipped) {
  auto record = traversalRecord();
  record.dlcs = R"({"products": [{"id": 5}, {"id": "letters"}, {"id": 4000000000}, {"id": 7}, {"id": 5}]})";
  test_support::LogCapture log;
  EXPECT_THAT(findDlCs(record), ElementsAre(ProductId("5"), ProductId("4000000000"), ProductId("7"), ProductId("5")));
  EXPECT_THAT(log.lines(), HasSubstr("An exception occurred while getting DLC list for 10."));

  record.dlcs = R"({"products": {"id": 5}})";
  EXPECT_TRUE(findDlCs(record).empty());
  EXPECT_THAT(log.lines(), HasSubstr("Product details for productId 10 does not contain \"products\" object."));
  record.dlcs.reset();
  EXPECT_TRUE(findDlCs(record).empty());
  EXPECT_THAT(log.lines(), HasSubstr("Product details for productId 10 does not contain \"dlcs\" object. "));
}

TEST(ProductDetailsTraversal, RelatedProductsThatAreNotAListGiveNothing) {
  auto record = traversalRecord();
  record.relatedProducts = R"([{"id": 8}, {"name": "no id"}, {"id": 9}])";
  EXPECT_THAT(relatedProducts(record), ElementsAre(ProductId("8"), ProductId("9")));
  record.relatedProducts = R"({"id": 8})";
  test_support::LogCapture log;
  EXPECT_TRUE(relatedProducts(record).empty());
  EXPECT_THAT(log.lines(), HasSubstr("An exception occurred while checking related product list for 10."));
}

TEST(ProductDetailsTraversal, FindsTheExtrasObjectInTheBaseOrADlc) {
  const auto record = traversalRecord();
  const auto bonus = findObjectForExtras(record, ProductId("10"), ProductId("10"), ExtrasId(ProductId("10"), "123"));
  ASSERT_TRUE(bonus);
  EXPECT_EQ(bonus->getValue<std::string>("name"), "Soundtrack");
  const auto patch = findObjectForExtras(record, ProductId("10"), ProductId("4000000000"),
                                         ExtrasId(ProductId("4000000000"), "dlc_patch"));
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->getValue<std::string>("name"), "Patch");
  EXPECT_FALSE(findObjectForExtras(record, ProductId("10"), ProductId("21"), ExtrasId(ProductId("21"), "x")));

  auto withoutDlcs = record;
  withoutDlcs.dlcDownloads.reset();
  test_support::LogCapture log;
  EXPECT_FALSE(findObjectForExtras(withoutDlcs, ProductId("10"), ProductId("20"), ExtrasId(ProductId("20"), "x")));
  EXPECT_THAT(log.lines(), HasSubstr("dlcDownloads_ is empty"));
}

TEST(ProductDetailsTraversal, SearchIsDepthFirstInNameOrderAndSkipsLevelsWithPlainValues) {
  auto object = Poco::JSON::Parser()
                    .parse(R"({
    "a": {"b_plain": [1, 2], "c_deep": {"inner": {"id": "g", "which": "a-plain-level"}}},
    "b": [{"id": "g", "which": "b"}],
    "c": {"id": "g", "which": "c"}
  })")
                    .extract<Poco::JSON::Object::Ptr>();
  test_support::LogCapture log;
  const auto found = internals::traverseObjectForExtras("g", object);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->getValue<std::string>("which"), "b");
  EXPECT_THAT(log.lines(), HasSubstr("Could not traverse product details for id: 'g'."));
}

TEST(ProductDetailsTraversal, GoodyFactsOfTheBaseProductAndOfADlc) {
  const auto record = traversalRecord();
  const auto soundtrack = extractGoodyInfo(record, ExtrasId(ProductId("10"), "123"));
  EXPECT_EQ(soundtrack.name, "Soundtrack");
  EXPECT_THAT(soundtrack.fileIds, ElementsAre("77", "78"));
  EXPECT_EQ(soundtrack.totalSize, 4096u);
  EXPECT_FALSE(soundtrack.dlcId);

  const auto installer = extractGoodyInfo(record, ExtrasId(ProductId("10"), "installer_mac"));
  EXPECT_THAT(installer.fileIds, ElementsAre("a-1", "a-2"));
  EXPECT_FALSE(installer.totalSize);

  const auto patch = extractGoodyInfo(record, ExtrasId(ProductId("4000000000"), "dlc_patch"));
  EXPECT_EQ(patch.dlcId, ProductId("4000000000"));
  EXPECT_FALSE(patch.totalSize);

  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [&] { extractGoodyInfo(record, ExtrasId(ProductId("10"), "nothing")); }),
            "Failed to find the goody for product '10' - 'nothing (10)'.");
}

TEST(ProductDetailsTraversal, ContainmentAndUnreadableDownloads) {
  auto record = traversalRecord();
  EXPECT_TRUE(baseProductContainsGoody(record, ExtrasId(ProductId("10"), "installer_mac")));
  EXPECT_TRUE(baseProductContainsGoody(record, ExtrasId(ProductId("10"), "123")));
  EXPECT_FALSE(baseProductContainsGoody(record, ExtrasId(ProductId("20"), "installer_mac")));
  EXPECT_TRUE(dlcsContainGoody(record, ExtrasId(ProductId("20"), "dlc_one")));
  EXPECT_FALSE(dlcsContainGoody(record, ExtrasId(ProductId("10"), "dlc_one")));

  record.downloads = "{}";
  EXPECT_FALSE(baseProductContainsGoody(record, ExtrasId(ProductId("10"), "123")));
  record.downloads = "[]";
  for (const auto& call :
       {std::function<void()>([&] { extractGoodyInfo(record, ExtrasId(ProductId("10"), "1")); }),
        std::function<void()>([&] { baseProductContainsGoody(record, ExtrasId(ProductId("10"), "1")); })}) {
    EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(call), "Failed to extract goody download data.");
  }
  record.downloads.reset();
  EXPECT_FALSE(baseProductContainsGoody(record, ExtrasId(ProductId("10"), "1")));
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [&] { extractGoodyInfo(record, ExtrasId(ProductId("10"), "1")); }),
            "Cannot find goody download data when it's missing.");
  record.dlcDownloads = R"([{"id": 20}])";
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [&] { dlcsContainGoody(record, ExtrasId(ProductId("20"), "1")); }),
            "Failed to extract goody download DLC missing downloads.");
}

TEST(ProductDetailsTraversal, AvailableLanguagesByDisplayText) {
  auto record = traversalRecord();
  record.availableLanguages = R"({"en-US": "English", "xx-YY": "Nowhere", "de-DE": "Deutsch"})";
  test_support::LogCapture log;
  const auto languages = productAvailableLanguages(record);
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(languages.at("English").code(), "en-US");
  EXPECT_EQ(languages.at("Deutsch").code(), "de-DE");
  EXPECT_THAT(log.lines(), HasSubstr("Failed to add language 'Nowhere' (xx-YY) for product '10'"));
  record.availableLanguages = "not json";
  EXPECT_TRUE(productAvailableLanguages(record).empty());
}

}  // namespace
}  // namespace tavrel::website_data_legacy
