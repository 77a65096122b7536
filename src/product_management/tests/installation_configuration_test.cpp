#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/json_error.h"
#include "json/object.h"
#include "product_management/installation_configuration.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_management {
namespace {

using fundamentals::nullopt;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;

InstallationConfiguration rulesOf(const std::string& text, const char* base = "5") {
  return InstallationConfiguration::fromJson(ProductId(base), *json::Object::parse(text));
}

TEST(InstallationConfigurationJsonTest, DecidesEachDlc) {
  struct Case {
    const char* json;
    const char* dlc;
    bool installed;
  };
  for (const auto& [json, dlc, installed] : {
           Case{R"({"dlcs": []})", "10", true},
           Case{R"({"dlcs": [], "installDlcsWithBaseGame": null})", "10", true},
           Case{R"({"dlcs": [], "installDlcsWithBaseGame": false})", "10", false},
           Case{R"({"dlcs": [{"productId": "10"}], "installDlcsWithBaseGame": true})", "10", true},
           Case{R"({"dlcs": [{"productId": "10", "installWithBaseGame": null}], "installDlcsWithBaseGame": false})",
                "10", false},
           Case{R"({"dlcs": [{"productId": "10", "installWithBaseGame": true}], "installDlcsWithBaseGame": false})",
                "10", true},
           Case{R"({"dlcs": [{"productId": "10", "installWithBaseGame": false}]})", "10", false},
           Case{R"({"dlcs": [{"productId": "10", "installWithBaseGame": false},
                              {"productId": "10", "installWithBaseGame": true}]})",
                "10", false},
           Case{R"({"dlcs": [{"productId": "abc", "installWithBaseGame": false}]})", "abc", false},
       }) {
    EXPECT_EQ(rulesOf(json).shouldInstallDlcWithBaseGame(ProductId(dlc)), installed) << json;
  }
}

TEST(InstallationConfigurationJsonTest, SkipsEmptyIdsAndRefusesMalformedObjects) {
  test_support::LogCapture log;
  const auto rules = rulesOf(R"({"dlcs": [{"productId": ""}, {"productId": "11", "installWithBaseGame": true}]})");
  EXPECT_EQ(rules.dlcs(), (InstallationConfiguration::DlcRules{{ProductId("11"), true}}));
  EXPECT_THAT(log.lines(),
              ::testing::HasSubstr("Failed to retrieve a DLC installation configuration: empty product ID."));

  for (const char* text : {R"({"installDlcsWithBaseGame": true})", R"({"dlcs": {}})", R"({"dlcs": [3]})",
                           R"({"dlcs": [{"installWithBaseGame": true}]})"}) {
    EXPECT_THROW(rulesOf(text), json::JsonError) << text;
  }
  EXPECT_THROW(rulesOf(R"({"dlcs": []})", ""), error_handling::TracedError);
}

TEST(InstallationConfigurationJsonTest, TextForm) {
  std::ostringstream text;
  text << rulesOf(R"({"dlcs": [{"productId": "11", "installWithBaseGame": true}, {"productId": "12"}],
                      "installDlcsWithBaseGame": false})");
  EXPECT_EQ(text.str(),
            "Installation config for '5': installDlcsWithBaseGame=false, dlcs=('11': installWithBaseGame=true | "
            "'12': installWithBaseGame=<default>)");
}

class InstallationConfigurationTest : public test_fixtures::ProductDatabaseTest {
protected:
  InstallationConfigurationTest() { addConfigurationRow(5); }

  InstallationConfiguration read(const char* base = "5") {
    InstallationConfiguration stored(ProductId(base), true, {});
    session() >> stored;
    return stored;
  }

  int dlcRows(int base) {
    return count("SELECT COUNT(*) FROM DlcInstallationConfiguration WHERE baseId = " + std::to_string(base) + ";");
  }
};

TEST_F(InstallationConfigurationTest, StoresOnlyWhatChanged) {
  const auto first = rulesOf(R"({"dlcs": [{"productId": "11", "installWithBaseGame": true}, {"productId": "12"}],
                                 "installDlcsWithBaseGame": false})");
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(read(), first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Products WHERE id IN (11, 12) AND parentId IS NULL;"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM DlcInstallationConfiguration WHERE installWithBaseGame IS NULL;"), 1);

  const auto changes = totalChanges();
  EXPECT_EQ(first.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(totalChanges(), changes);

  const auto dropped = rulesOf(R"({"dlcs": [{"productId": "12", "installWithBaseGame": false}]})");
  EXPECT_EQ(dropped.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(read(), dropped);
  EXPECT_EQ(dlcRows(5), 1);

  const auto none = rulesOf(R"({"dlcs": []})");
  EXPECT_EQ(none.store(session()).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(dlcRows(5), 0);
  EXPECT_EQ(read(), none);
}

// A DLC belongs to one base: storing it under this base moves its row here.
TEST_F(InstallationConfigurationTest, DlcStoredUnderAnotherBaseMovesToThisOne) {
  addConfigurationRow(6);
  session() << rulesOf(R"({"dlcs": [{"productId": "11", "installWithBaseGame": true}]})", "6");
  const auto here = rulesOf(R"({"dlcs": [{"productId": "11", "installWithBaseGame": false}]})");
  session() << here;
  EXPECT_EQ(read(), here);
  EXPECT_TRUE(read("6").dlcs().empty());
  EXPECT_EQ(here.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
}

TEST_F(InstallationConfigurationTest, RetrieveAndRemove) {
  InstallationConfiguration missing(ProductId("6"), false, {{ProductId("1"), true}});
  EXPECT_EQ(missing.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("InstallationConfiguration for product '6' is missing")));
  EXPECT_FALSE(missing.installDlcsWithBaseGame());

  session() << rulesOf(R"({"dlcs": [{"productId": "11"}]})");
  sql_fundamentals::deleteEntry(session(), InstallationConfiguration(ProductId("5"), true, {}));
  EXPECT_FALSE(InstallationConfiguration(ProductId("5"), true, {}).exists(session()));
  EXPECT_EQ(dlcRows(5), 0);
}

TEST_F(InstallationConfigurationTest, IdThatIsNotANumberCannotBeStored) {
  EXPECT_THROW(session() << rulesOf(R"({"dlcs": [{"productId": "abc"}]})"), std::exception);
}

}  // namespace
}  // namespace tavrel::product_management
