#include "user_library/game_piece_storage.h"

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "user_library/deserialization_visitor.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;

const GameReleaseKey releaseKey("zarn_1207658924");

class GamePieceStorageTest : public sql_fundamentals::test_fixtures::ProductTablesTest {};

TEST_F(GamePieceStorageTest, StoresOnceAndReportsOnlyChanges) {
  PriceGamePiece empty(releaseKey);
  EXPECT_FALSE(storeGamePieceInDb(session, empty));
  EXPECT_EQ(rowsIn("GamePieceTypes"), 0);

  PriceGamePiece price(releaseKey);
  price.setValue(fundamentals::nullopt);
  EXPECT_TRUE(storeGamePieceInDb(session, price));
  EXPECT_FALSE(storeGamePieceInDb(session, price));
  price.setValue(PriceGamePiece::Data{json::Object().set("price", 5), 3, {"PL"}, {"PLN"}});
  EXPECT_TRUE(storeGamePieceInDb(session, price));
  EXPECT_EQ(rowsIn("GamePieces"), 1);  // the NULL user and language match the same row

  PriceGamePiece restored(releaseKey);
  fillGamePieceFromDb(session, restored);
  EXPECT_EQ(restored.value()->serialized(), price.value()->serialized());
}

TEST_F(GamePieceStorageTest, UserAndLanguageAreTheRowsIdentity) {
  TitleGamePiece mine(releaseKey, 5);
  mine.setValue("mine");
  TitleGamePiece nobodys(releaseKey, 5);
  nobodys.setValue("nobody's");
  EXPECT_TRUE(storeGamePieceInDb(session, mine));
  EXPECT_TRUE(storeGamePieceInDb(session, static_cast<const GamePiece&>(nobodys)));
  EXPECT_EQ(rowsIn("GamePieces"), 2);

  TitleGamePiece readMine(releaseKey, 5);
  fillGamePieceFromDb(session, readMine);
  EXPECT_EQ(*readMine.value()->title(), "mine");
  TitleGamePiece readOther(releaseKey, 6);
  fillGamePieceFromDb(session, readOther);
  EXPECT_FALSE(readOther.data_pieces::AbstractDataPiece::hasValue());

  TitleGamePiece noUser(releaseKey, 0);
  noUser.setValue("x");
  EXPECT_FALSE(storeGamePieceInDb(session, noUser));
  EXPECT_THROW(fillGamePieceFromDb(session, noUser), error_handling::TracedError);

  removePieceIfExists(session, 6, releaseKey, "title");
  EXPECT_EQ(rowsIn("GamePieces"), 1);
  removePieceIfExists(session, 5, releaseKey, "title");
  EXPECT_EQ(rowsIn("GamePieces"), 0);
}

TEST_F(GamePieceStorageTest, AllCachedDataPrefersTheAskedLanguage) {
  const Language english("en-US");
  const Language french("fr-FR");
  for (const auto& [language, name] : std::vector<std::pair<Language, std::string>>{{french, "fr"}, {english, "en"}}) {
    StoreTagsGamePiece tags(releaseKey, language);
    tags.setValue({{"1", name}});
    storeGamePieceInDb(session, tags);
  }
  // A neutral row of the same piece, stored last so SQLite would return it last or first.
  session << GamePieceStringSerialisation(releaseKey, "storeTags", R"({"tags":[]})", fundamentals::nullopt,
                                          fundamentals::nullopt);
  TitleGamePiece title(releaseKey, 9);
  title.setValue("t");
  storeGamePieceInDb(session, title);

  const auto cached = allCachedData(session, english);
  ASSERT_EQ(cached.size(), 2u);
  const auto& tags = cached.at({releaseKey, "storeTags", fundamentals::nullopt});
  EXPECT_EQ(tags.value(), R"({"tags":[{"id":"1","name":"en"}]})");
  EXPECT_EQ(tags.language(), english);
  EXPECT_EQ(cached.at({releaseKey, "title", 9u}).value(), R"({"title":"t"})");
  EXPECT_EQ(allCachedGrks(session, french), std::set<GameReleaseKey>{releaseKey});

  StoreTagsGamePiece neutral(releaseKey, Language::NeutralLanguage);
  neutral.setValue({});
  EXPECT_THROW(storeGamePieceInDb(session, neutral), error_handling::TracedError);
}

TEST_F(GamePieceStorageTest, BranchPasswordNeverReachesTheCache) {
  FeatureSettingsGamePiece settings(releaseKey);
  settings.setUserId(3);
  FeatureSettingsGamePiece::Value value;
  value.branchPassword = "hunter2";
  settings.setValue(value);
  EXPECT_TRUE(storeGamePieceInDb(session, settings));
  EXPECT_FALSE(storeGamePieceInDb(session, settings));
  std::string stored;
  session << "SELECT value FROM GamePieces;", Poco::Data::Keywords::into(stored), Poco::Data::Keywords::now;
  EXPECT_EQ(stored.find("hunter2"), std::string::npos);
  EXPECT_NE(stored.find(R"("branchPassword":null)"), std::string::npos);
  EXPECT_EQ(toString(GamePieceStringSerialisation(releaseKey, "x", R"({"password":"hunter2"})", fundamentals::nullopt,
                                                  fundamentals::nullopt))
                .find("hunter2"),
            std::string::npos);
}

TEST_F(GamePieceStorageTest, UnreadableStoredTextKeepsThePieceAsItWas) {
  session << GamePieceStringSerialisation(releaseKey, "myRating", "not json", 4u, fundamentals::nullopt);
  MyRatingGamePiece rating(releaseKey, 4);
  rating.setValue(2);
  EXPECT_THROW(fillGamePieceFromDb(session, rating), GamePieceDeserializationFailure);
  EXPECT_EQ(*rating.value()->myRating(), 2);
}

TEST_F(GamePieceStorageTest, CacheUpdateDateKeepsWholeSeconds) {
  const EpochTimePoint when(std::chrono::seconds(1700000000));
  session << GamePieceCacheUpdateDate(7, when);
  GamePieceCacheUpdateDate read(7);
  session >> read;
  EXPECT_EQ(read.updateDate(), when);
  EXPECT_EQ(GamePieceCacheUpdateDate(7, when).store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(GamePieceCacheUpdateDate(7, when + std::chrono::seconds(1)).store(session).first,
            DatabaseOperationResult::Updated);
  GamePieceCacheUpdateDate missing(8);
  const auto [result, message] = missing.retrieve(session);
  EXPECT_EQ(result, DatabaseOperationResult::MissingEntity);
  EXPECT_NE(message.find("'8'"), std::string::npos);
  EXPECT_THROW(GamePieceCacheUpdateDate(0), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library::internals
