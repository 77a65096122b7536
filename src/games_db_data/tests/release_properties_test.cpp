#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "games_db_data/release_properties.h"
#include "games_db_data/user_library_image.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"

namespace tavrel::games_db_data {
namespace {

using namespace fundamentals::literals;
using fundamentals::Tribool;
using sql_fundamentals::DatabaseOperationResult;

template <typename Record>
std::string textOf(const Record& record) {
  std::ostringstream text;
  text << record;
  return text.str();
}

class ReleasePropertiesTest : public sql_fundamentals::test_fixtures::ProductTablesTest {
protected:
  Poco::Int64 rows(const std::string& where) {
    Poco::Int64 count = 0;
    session << "SELECT COUNT(*) FROM ReleaseProperties WHERE " + where + ";", Poco::Data::Keywords::into(count),
        Poco::Data::Keywords::now;
    return count;
  }

  const fundamentals::GameReleaseKey key = "steam_730"_grk;
};

TEST_F(ReleasePropertiesTest, FlagsArriveIndependentlyInOneRow) {
  EXPECT_EQ(IsVisibleInLibrary(key, Tribool::True).store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(rowsIn("ReleaseKeys WHERE key = 'steam_730'"), 1);
  EXPECT_EQ(rows("releaseKey = 'steam_730' AND isVisibleInLibrary = 1 AND isDlc IS NULL AND gameId IS NULL"), 1);

  EXPECT_EQ(IsGameDlc(key, Tribool::Unknown).store(session).first, DatabaseOperationResult::Updated);
  EXPECT_EQ(rows("isDlc = -1"), 1);
  EXPECT_EQ(IsGameDlc(key, Tribool::Unknown).store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(IsGameDlc(key, Tribool::False).store(session).first, DatabaseOperationResult::Updated);

  IsGameDlc read(key, Tribool::True);
  session >> read;
  EXPECT_EQ(read.isDlc(), Tribool::False);
  ReleaseProperties properties(key);
  session >> properties;
  EXPECT_EQ(properties, ReleaseProperties(key, Tribool::False, Tribool::True, fundamentals::nullopt));
  EXPECT_EQ(textOf(properties), "(GRK=steam_730, isDlc=False, isVisibleInLibrary=True, gameId=<NULL>)");
  EXPECT_EQ(textOf(read), "(GRK=steam_730, isDlc=False)");
}

TEST_F(ReleasePropertiesTest, MissingFlagsAreToldApart) {
  IsGameDlc dlc(key);
  EXPECT_EQ(dlc.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("No DLC nor release property record found for 'steam_730'.")));
  session << IsVisibleInLibrary(key, Tribool::False);
  EXPECT_EQ(dlc.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("No DLC release property record found for 'steam_730'.")));
  IsVisibleInLibrary other("steam_1"_grk);
  EXPECT_EQ(other.retrieve(session).second, "Entity for product 'steam_1' is missing.");
}

TEST_F(ReleasePropertiesTest, ClearingAFlagKeepsTheRow) {
  session << IsGameDlc(key, Tribool::True);
  sql_fundamentals::deleteEntry(session, IsGameDlc(key));
  EXPECT_FALSE(IsGameDlc(key).exists(session));
  EXPECT_TRUE(ReleaseProperties(key).exists(session));
  try {
    IsGameDlc(key).remove(session);
    FAIL() << "removed twice";
  } catch (const sql_fundamentals::GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Cannot remove a game release 'steam_730' that does not exist.");
  }
}

TEST_F(ReleasePropertiesTest, GameLinkWithoutGameIsStoredAsEmptyText) {
  EXPECT_EQ(OriginalGameLink(key, fundamentals::nullopt).store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(rows("gameId = ''"), 1);
  OriginalGameLink read(key, GameId("other"));
  session >> read;
  EXPECT_FALSE(read.target());
  EXPECT_EQ(OriginalGameLink(key, fundamentals::nullopt).store(session).first,
            DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(OriginalGameLink(key, GameId("51")).store(session).first, DatabaseOperationResult::Updated);

  OriginalGameLink(key, fundamentals::nullopt).remove(session);
  EXPECT_EQ(rows("gameId IS NULL"), 1);
  EXPECT_EQ(read.retrieve(session).second, "Failed to find game link for 'steam_730'.");
  EXPECT_THROW(OriginalGameLink(key, fundamentals::nullopt).remove(session), sql_fundamentals::GeneralDatabaseError);
}

TEST_F(ReleasePropertiesTest, KeysThatNameNoReleaseAreRefusedBeforeAnyStatement) {
  const fundamentals::GameReleaseKey unknown;
  const std::pair<std::string, std::string> outcomes[] = {
      {IsGameDlc(unknown).store(session).second, "Cannot store an unknown game DLC."},
      {IsVisibleInLibrary(unknown).store(session).second, "Cannot store IsVisibleInLibrary for unknown platform."},
      {ReleaseProperties(unknown).retrieve(session).second, "Cannot retrieve ReleaseProperties for unknown platform."},
      {OriginalGameLink(unknown, fundamentals::nullopt).store(session).second,
       "Failed to store game link for 'unknown_' due to invalid platform."},
  };
  for (const auto& [actual, expected] : outcomes) EXPECT_EQ(actual, expected);
  EXPECT_EQ(rowsIn("ReleaseProperties"), 0);
}

TEST_F(ReleasePropertiesTest, AllRowsAreReadAtOnce) {
  session << IsGameDlc(key, Tribool::True) << OriginalGameLink("zarn_1"_grk, GameId("51"));
  const auto all = sql_fundamentals::allEntries<ReleaseProperties>(session);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_THAT(all, ::testing::UnorderedElementsAre(
                       ReleaseProperties(key, Tribool::True, fundamentals::nullopt, fundamentals::nullopt),
                       ReleaseProperties("zarn_1"_grk, fundamentals::nullopt, fundamentals::nullopt, GameId("51"))));
}

TEST(UserLibraryImageTest, ImagesOfFrontEndTypesGetTheirFormatterAndExtension) {
  const games_db::UserLibraryImage cover("https://img.example/{formatter}.{ext}", games_db::gamesDbVerticalCover);
  EXPECT_EQ(cover.frontendImages(),
            (std::map<std::string, std::string>{{"verticalCover", "https://img.example/_tvr_vertical_cover.webp"}}));
  EXPECT_EQ(games_db::UserLibraryImage("https://img.example/{formatter}.{ext}", "background").frontendImages(),
            (std::map<std::string, std::string>{{"background", "https://img.example/_tvr_bg_top_padding_7.webp"}}));
  EXPECT_TRUE(games_db::UserLibraryImage("https://img.example/{formatter}", "screenshots").frontendImages().empty());
  EXPECT_THROW(games_db::UserLibraryImage("https://img.example/{size}", "square_icon").frontendImages(),
               fmt::format_error);
  EXPECT_EQ(textOf(cover), "Image of type: vertical_cover, with url format 'https://img.example/{formatter}.{ext}'.");
}

}  // namespace
}  // namespace tavrel::games_db_data
