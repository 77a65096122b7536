#include <sstream>

#include <gtest/gtest.h>

#include "json/json_error.h"
#include "json/object.h"
#include "product_management/cloud_saves_configuration.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/thrown_message.h"

namespace tavrel::product_management {
namespace {

using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;

CloudSavesConfiguration savesOf(const std::string& text) {
  return CloudSavesConfiguration(ProductId("5"), *json::Object::parse(text));
}

std::vector<std::string> describe(const CloudSavesConfiguration& configuration) {
  std::vector<std::string> texts;
  for (const auto& location : configuration.locations.locations) texts.push_back(fmt::format("{}", location));
  return texts;
}

TEST(CloudSavesConfigurationJsonTest, ReadsTheCloudStorageObject) {
  const auto saves = savesOf(R"({"enabled": true, "locations": [
      {"name": "saves", "location": "<?INSTALL?>/Saves", "regex": ".*\\.sav"},
      {"name": "again", "location": "<?INSTALL?>/Saves"},
      {"name": "upper", "location": "<?INSTALL?>/SAVES", "regex": null},
      {"name": "prefs", "location": "<?HOME?>/prefs", "extra": 1}]})");
  EXPECT_TRUE(saves.enabled);
  // The first element of a location text wins; texts differing in letter case are two folders.
  EXPECT_EQ(describe(saves),
            (std::vector<std::string>{"Location: '<?HOME?>/prefs', name: 'prefs', filtering on: ''",
                                      "Location: '<?INSTALL?>/SAVES', name: 'upper', filtering on: ''",
                                      "Location: '<?INSTALL?>/Saves', name: 'saves', filtering on: '.*\\.sav'"}));
  for (const auto& location : saves.locations.locations) {
    EXPECT_EQ(location.regex().patternOptions(), QRegularExpression::CaseInsensitiveOption);
  }
  EXPECT_EQ(fmt::format("{}", savesOf(R"({"enabled": false, "locations": []})")),
            "Cloud saves configuration for '5': enabled=false, locations=()");
}

TEST(CloudSavesConfigurationJsonTest, RefusesMalformedObjects) {
  for (const char* text :
       {R"({"locations": []})", R"({"enabled": true})", R"({"enabled": true, "locations": {}})",
        R"({"enabled": true, "locations": [1]})", R"({"enabled": true, "locations": [{"name": "n"}]})",
        R"({"enabled": true, "locations": [{"location": "l"}]})"}) {
    EXPECT_THROW(savesOf(text), json::JsonError) << text;
  }
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([] { CloudSavesConfiguration(ProductId("")); }),
            "Cloud saves locations' product ID may not be empty");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [] { CloudSavesConfiguration(ProductId(""), true, CloudSavesLocations(ProductId("1"), {})); }),
            "Cloud saves configuration's product ID may not be empty");
}

// Only the pattern counts: the options of a given expression are replaced by case-insensitivity.
TEST(CloudSavesConfigurationJsonTest, LocationsCompareByPatternNotOptions) {
  const CloudSavesLocation plain("n", "l", QRegularExpression("a+"));
  const CloudSavesLocation multiline("n", "l", QRegularExpression("a+", QRegularExpression::MultilineOption));
  EXPECT_EQ(plain, multiline);
  EXPECT_EQ(multiline.regex().patternOptions(), QRegularExpression::CaseInsensitiveOption);
  EXPECT_FALSE(plain < multiline);
  EXPECT_TRUE(CloudSavesLocation("a", "l", QRegularExpression()) < CloudSavesLocation("b", "l", QRegularExpression()));
}

class CloudSavesConfigurationTest : public test_fixtures::ProductDatabaseTest {
protected:
  CloudSavesConfigurationTest() { addConfigurationRow(5); }

  CloudSavesConfiguration read() {
    CloudSavesConfiguration stored(ProductId("5"));
    session() >> stored;
    return stored;
  }

  int locationRows() { return count("SELECT COUNT(*) FROM CloudSavesLocations WHERE productId = 5;"); }
};

TEST_F(CloudSavesConfigurationTest, StoresOnlyWhatChanged) {
  const auto first = savesOf(R"({"enabled": true, "locations": [{"name": "a", "location": "A"},
                                                                 {"name": "b", "location": "B", "regex": "x"}]})");
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(read(), first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CloudSavesLocations WHERE regex = '' AND location = 'A';"), 1);

  auto changes = totalChanges();
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(totalChanges(), changes);

  const auto disabled = savesOf(R"({"enabled": false, "locations": [{"name": "a", "location": "A"},
                                                                     {"name": "b", "location": "B", "regex": "x"}]})");
  changes = totalChanges();
  EXPECT_EQ(disabled.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(totalChanges(), changes + 1);
  EXPECT_EQ(read(), disabled);

  const auto renamed = savesOf(R"({"enabled": false, "locations": [{"name": "renamed", "location": "A"},
                                                                    {"name": "c", "location": "C"}]})");
  EXPECT_EQ(renamed.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(read(), renamed);
  EXPECT_EQ(locationRows(), 2);

  const auto none = savesOf(R"({"enabled": true, "locations": []})");
  EXPECT_EQ(none.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(locationRows(), 0);
  EXPECT_EQ(read(), none);
}

TEST_F(CloudSavesConfigurationTest, RetrieveAndRemove) {
  const auto none = savesOf(R"({"enabled": true, "locations": []})");
  EXPECT_EQ(none.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(read(), none);

  CloudSavesConfiguration missing(ProductId("6"));
  EXPECT_EQ(missing.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Cloud saves configuration for product '6' is missing")));
  CloudSavesLocations noLocations(ProductId("6"), {});
  EXPECT_EQ(noLocations.retrieve(session()).second, "CloudSavesLocations for product '6' is missing");

  session() << savesOf(R"({"enabled": true, "locations": [{"name": "a", "location": "A"}]})");
  sql_fundamentals::deleteEntry(session(), CloudSavesConfiguration(ProductId("5")));
  EXPECT_FALSE(CloudSavesConfiguration(ProductId("5")).exists(session()));
  EXPECT_EQ(locationRows(), 0);
}

}  // namespace
}  // namespace tavrel::product_management
