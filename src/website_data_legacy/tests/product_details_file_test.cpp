#include "website_data_legacy/product_details_file.h"

#include <string>

#include <Poco/Data/SQLite/Connector.h>
#include <Poco/Data/Session.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::website_data_legacy {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace keywords = Poco::Data::Keywords;

[[maybe_unused]] const bool fileTestLogging = test_support::startTestLoggerBeforeTests({});

// Makes the stand-alone file the way the older client left it.
void writeDetailsFile(const std::string& path,
                      const std::vector<std::tuple<std::string, Poco::Int64, std::string>>& rows) {
  Poco::Data::SQLite::Connector::registerConnector();
  Poco::Data::Session session("SQLite", path);
  session << "CREATE TABLE ProductDetails (id INTEGER PRIMARY KEY, details TEXT, timestamp INTEGER, language TEXT);",
      keywords::now;
  for (auto [details, timestamp, language] : rows) {
    session << "INSERT INTO ProductDetails (details, timestamp, language) VALUES (?, ?, ?);", keywords::use(details),
        keywords::use(timestamp), keywords::use(language), keywords::now;
  }
}

std::string gameDocument(int id) {
  return R"({"id": )" + std::to_string(id) + R"(, "title": "Game", "game_type": "game", "links": {}, "images": {}})";
}

TEST(ProductDetailsFile, ReadsRowsUntilTheFirstBadOne) {
  test_support::TemporaryFolder folder;
  const auto path = (folder.path() / "productdetails.db").string();
  writeDetailsFile(path, {{gameDocument(1), 1600000000123, "en-US"},
                          {"not json", 1600000000000, "en-US"},
                          {gameDocument(3), 1600000000000, "de-DE"}});
  test_support::LogCapture log;
  const auto records = readProductDetailsFromStorageDb(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].productId.str(), "1");
  EXPECT_EQ(records[0].storedAt.time_since_epoch(), 1600000000123ms);
  EXPECT_EQ(records[0].language.code(), "en-US");
  EXPECT_THAT(log.lines(), HasSubstr("Reading Product details from " + path + " failed."));
}

TEST(ProductDetailsFile, UnknownLanguageEndsTheReadingWithItsError) {
  test_support::TemporaryFolder folder;
  const auto path = (folder.path() / "productdetails.db").string();
  writeDetailsFile(path, {{gameDocument(1), 0, "en-US"}, {gameDocument(2), 0, "xx-XX"}});
  test_support::LogCapture log;
  EXPECT_EQ(readProductDetailsFromStorageDb(path).size(), 1u);
  EXPECT_THAT(log.lines(), HasSubstr("Reading Product details from " + path + " failed: "));
}

TEST(ProductDetailsFile, MissingFileOrTableGivesNothing) {
  test_support::TemporaryFolder folder;
  const auto path = (folder.path() / "missing.db").string();
  test_support::LogCapture log;
  EXPECT_TRUE(readProductDetailsFromStorageDb(path).empty());
  EXPECT_THAT(log.lines(), HasSubstr("Reading Product details from " + path + " failed."));
  EXPECT_THAT(productDetailsDbPath(), ::testing::EndsWith("/productdetails.db"));
  EXPECT_THAT(productDetailsTestDbPath(), ::testing::EndsWith("/productdetails_test.db"));
}

TEST(ProductDetailsFile, ImageAddressesBecomeHttps) {
  auto images = Poco::JSON::Parser()
                    .parse(R"({"a": "//cdn.example/a.png", "b": "http://cdn.example/b.png", "c": "https://c",
                               "d": "file:///d.png", "e": "", "f": 123, "g": "httpish"})")
                    .extract<Poco::JSON::Object::Ptr>();
  fixImageUrlsMissingProtocol(*images);
  std::ostringstream text;
  images->stringify(text, 0);
  EXPECT_EQ(text.str(), R"({"a":"https://cdn.example/a.png","b":"https://cdn.example/b.png","c":"https://c",)"
                        R"("d":"file:///d.png","e":"","f":"123","g":"httpsish"})");
}

}  // namespace
}  // namespace tavrel::website_data_legacy
