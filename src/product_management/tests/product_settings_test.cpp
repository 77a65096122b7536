#include <filesystem>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_management/product_settings.h"
#include "product_management/tests/product_database_fixture.h"
#include "service_library/application_environment.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_management {
namespace {

using namespace fundamentals::literals;
using client_base::GameDataChangedReason;
using fundamentals::nullopt;
using fundamentals::Optional;
using Poco::Data::Keywords::bind;
using Poco::Data::Keywords::into;
using Poco::Data::Keywords::now;
using sql_fundamentals::DatabaseOperationResult;
using test_fixtures::Announcements;
using ::testing::HasSubstr;
using ::testing::Not;

[[maybe_unused]] const bool productSettingsLogging = test_support::startTestLoggerBeforeTests({});

const std::string secretPassword = "branch-secret-4711";

ProductSettings chosenSettings(const fundamentals::GameReleaseKey& key) {
  return ProductSettings(key, false, true, false, true, true, 99u, std::string("beta"), secretPassword);
}

class ProductSettingsTest : public test_fixtures::ProductDatabaseTest {
protected:
  Optional<std::string> storedPassword(const std::string& key) {
    Poco::Nullable<std::string> password;
    session() << "SELECT password FROM ProductSettings WHERE gameReleaseKey = ?;", bind(key), into(password), now;
    if (password.isNull()) return nullopt;
    return password.value();
  }
};

TEST_F(ProductSettingsTest, ReleaseWithoutRowHasTheDefaults) {
  const auto settings = ProductSettings::storedSettingsOrDefault("zarn_7"_grk, session());
  EXPECT_EQ(settings, ProductSettings("zarn_7"_grk, true, true, true, false, false, nullopt, nullopt, nullopt));
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("zarn_7"_grk), settings);
  ProductSettings missing("zarn_7"_grk);
  EXPECT_EQ(missing.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Can't find product settings with given key 'zarn_7'.")));
}

TEST_F(ProductSettingsTest, StoringTwiceKeepsOneRowWithTheLastValuesAndAnnouncesBoth) {
  auto settings = chosenSettings("steam_730"_grk);
  session() << settings;
  session() << "UPDATE ProductSettings SET selectedLaunchParameters = 3;", now;
  settings.selectedBuildId = nullopt;
  settings.selectedBranch = nullopt;
  settings.branchPassword = nullopt;
  settings.overlayEnabled = true;
  session() << settings;

  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductSettings;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductSettings WHERE selectedBuildId IS NULL AND branch IS NULL AND "
                  "password IS NULL AND selectedLaunchParameters = 3;"),
            1);
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("steam_730"_grk, session()), settings);
  EXPECT_EQ(announced(), (Announcements{{"steam_730", GameDataChangedReason::ProductSettingsChanged},
                                        {"steam_730", GameDataChangedReason::ProductSettingsChanged}}));
  commit();
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("steam_730"_grk), settings);
}

TEST_F(ProductSettingsTest, BranchPasswordNeverRestsOrIsLoggedInTheClear) {
  test_support::LogCapture log;
  const auto settings = chosenSettings("zarn_7"_grk);
  session() << settings;
  const auto stored = storedPassword("zarn_7");
  ASSERT_TRUE(stored);
  EXPECT_THAT(*stored, Not(HasSubstr(secretPassword)));
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("zarn_7"_grk, session()).branchPassword, secretPassword);

  std::ostringstream text;
  text << settings;
  EXPECT_THAT(text.str(), Not(HasSubstr(secretPassword)));
  EXPECT_THAT(fmt::format("{}", settings), Not(HasSubstr(secretPassword)));
  EXPECT_THAT(log.lines(), Not(HasSubstr(secretPassword)));
}

// A password an earlier version stored in the clear is read, and protected at its first read.
TEST_F(ProductSettingsTest, ClearPasswordIsReadAndProtectedOnFirstRead) {
  for (const std::string key : {"zarn_7", "zarn_8"}) {
    session() << "INSERT INTO ReleaseKeys (key) VALUES (?);", bind(key), now;
    session() << "INSERT INTO ProductSettings (gameReleaseKey, password, autoUpdate, cloudStorage, overlay, "
                 "desktopShortcut, customLaunchParameters) VALUES (?, 'old-clear', 1, 1, 1, 0, 0);",
        bind(key), now;
  }
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("zarn_7"_grk, session()).branchPassword, "old-clear");
  EXPECT_NE(storedPassword("zarn_7"), "old-clear");
  EXPECT_EQ(storedPassword("zarn_8"), "old-clear");

  const auto all = mappedProductSettings(session());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("zarn_7"_grk).branchPassword, "old-clear");
  EXPECT_EQ(all.at("zarn_8"_grk).branchPassword, "old-clear");
  EXPECT_NE(storedPassword("zarn_8"), "old-clear");
  EXPECT_EQ(ProductSettings::storedSettingsOrDefault("zarn_8"_grk, session()).branchPassword, "old-clear");
}

// Answering the defaults here would let the next store overwrite the user's real settings.
TEST_F(ProductSettingsTest, DatabaseErrorWhileReadingIsAnErrorNotTheDefaults) {
  session() << chosenSettings("zarn_7"_grk);
  session() << "ALTER TABLE ProductSettings RENAME TO ProductSettingsAside;", now;
  EXPECT_THROW(ProductSettings::storedSettingsOrDefault("zarn_7"_grk, session()),
               sql_fundamentals::GeneralDatabaseError);
}

TEST_F(ProductSettingsTest, AssignmentKeepsTheTargetsOwnKey) {
  ProductSettings loaded("zarn_2"_grk);
  loaded = chosenSettings("zarn_1"_grk);
  EXPECT_EQ(loaded.key(), "zarn_2"_grk);
  EXPECT_EQ(loaded.selectedBranch, "beta");

  ProductSettings keyless{fundamentals::GameReleaseKey(fundamentals::ProductId(""))};
  keyless = chosenSettings("zarn_1"_grk);
  EXPECT_EQ(keyless, chosenSettings("zarn_1"_grk));
}

TEST_F(ProductSettingsTest, RemoveDeletesTheRowOrThrows) {
  ProductSettings never("zarn_9"_grk);
  EXPECT_THROW(sql_fundamentals::deleteEntry(session(), never), sql_fundamentals::GeneralDatabaseError);
  EXPECT_TRUE(announced().empty());

  session() << never;
  announced();
  sql_fundamentals::deleteEntry(session(), never);
  EXPECT_FALSE(never.exists(session()));
  EXPECT_EQ(announced(), (Announcements{{"zarn_9", GameDataChangedReason::ProductSettingsChanged}}));
}

TEST_F(ProductSettingsTest, KeyWithoutAPlatformIsRefused) {
  ProductSettings keyless{fundamentals::GameReleaseKey()};
  EXPECT_THROW(session() << keyless, sql_fundamentals::GeneralDatabaseError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductSettings;"), 0);
}

TEST(ProductSettingsValuesTest, TextFormAndSwitches) {
  EXPECT_EQ(fmt::format("{}", ProductSettings("zarn_1"_grk)),
            "key: zarn_1; selectedBuildId: <NULL>; selectedBranch: <NULL>; branchPassword: <NULL>; "
            "autoUpdateEnabled: true; cloudStorageEnabled: true; overlayEnabled: true; desktopShortcut: false; "
            "customLaunchParameters: false");
  EXPECT_FALSE(isAutoUpdateEnabled(false, false));
  EXPECT_FALSE(isAutoUpdateEnabled(false, true));
  EXPECT_FALSE(isAutoUpdateEnabled(true, false));
  EXPECT_TRUE(isAutoUpdateEnabled(true, true));
  EXPECT_EQ(fmt::format("{}", UpdateCheckMode::ForceUpdate), "ForceUpdate");
  EXPECT_THROW(fmt::format("{}", static_cast<UpdateCheckMode>(3)), std::logic_error);
  EXPECT_EQ(brandel3CloudSaveMergeHackIds().size(), 3u);
}

class Brandel3WorkaroundTest : public ::testing::Test {
protected:
  ~Brandel3WorkaroundTest() override { std::filesystem::remove_all(folder); }

  const std::filesystem::path folder =
      std::filesystem::path(service_library::ApplicationEnvironment::documentsPath()) / "The Brandel 3";
};

TEST_F(Brandel3WorkaroundTest, DeletesTheSettingsFileWhenItIsAlone) {
  test_support::writeTextFile(folder / "user.settings", "x");
  test_support::LogCapture log;
  applyBrandel3CloudSaveMergeHack();
  EXPECT_FALSE(std::filesystem::exists(folder / "user.settings"));
  EXPECT_THAT(log.lines(), HasSubstr("Successfully applied The Brandel 3 cloud saves workaround."));
}

// Success is reported only when the file was deleted.
TEST_F(Brandel3WorkaroundTest, LeavesAnyOtherStateAlone) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> listed;
  };
  const auto path = [this](const char* name) { return (folder / name).string(); };
  // The order of a folder's entries is the file system's.
  for (const auto& [files, listed] :
       {Case{{}, {"contents: <empty>."}}, Case{{"save.dat"}, {"contents: [" + path("save.dat") + "]."}},
        Case{{"save.dat", "user.settings"}, {path("save.dat"), ", ", path("user.settings")}}}) {
    std::filesystem::remove_all(folder);
    for (const auto& file : files) test_support::writeTextFile(folder / file, "x");
    test_support::LogCapture log;
    applyBrandel3CloudSaveMergeHack();
    EXPECT_THAT(log.lines(), Not(HasSubstr("Successfully applied")));
    EXPECT_THAT(log.lines(), HasSubstr("Unexpected state of The Brandel 3 saves folder. Won't apply the workaround."));
    for (const auto& text : listed) EXPECT_THAT(log.lines(), HasSubstr(text));
    for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(folder / file));
  }
}

}  // namespace
}  // namespace tavrel::product_management
