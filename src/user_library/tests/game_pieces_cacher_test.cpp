#include "user_library/game_pieces_cacher.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client_base/achievement.h"
#include "games_db_data/user_library_image.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "tests/support/log_capture.h"
#include "user_library/achievement_records.h"
#include "user_library/game_piece_pullers.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"
#include "user_library/puller_piece_tables.h"
#include "user_library/tests/game_pieces_test_support.h"
#include "website_data/web_cache_records.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::pieceIds;

const GameReleaseKey first("zarn_1");
const GameReleaseKey second("zarn_2");
constexpr std::uint64_t userId = 5;

struct Outcome {
  std::vector<std::string> skipped;
  std::vector<std::string> updated;
  std::vector<std::string> upToDate;
};

class GamePiecesCacherTest : public sql_fundamentals::test_fixtures::ProductTablesTest {
protected:
  template <typename Piece>
  std::unique_ptr<Piece> stamped(std::unique_ptr<Piece> piece) {
    piece->dataId = ++lastDataId;
    return piece;
  }
  std::unique_ptr<GamePiece> title(const GameReleaseKey& key, fundamentals::Optional<std::string> text) {
    auto piece = std::make_unique<TitleGamePiece>(key, userId);
    if (text) piece->setValue(*text);
    return stamped(std::move(piece));
  }
  std::unique_ptr<GamePiece> isDlc(const GameReleaseKey& key, bool value) {
    auto piece = std::make_unique<IsDlcGamePiece>(key);
    piece->setValue(value);
    return stamped(std::move(piece));
  }
  std::unique_ptr<GamePiece> achievements(const GameReleaseKey& key, std::vector<client_base::Achievement> list) {
    auto piece = std::make_unique<MyAchievementsGamePiece>(key, userId);
    piece->setValue(std::move(list));
    piece->mutableValue().seal();
    return stamped(std::move(piece));
  }

  Outcome cache(std::vector<std::unique_ptr<GamePiece>> pieces) {
    GamePiecesCollection collection;
    for (auto& piece : pieces) collection.add(std::move(piece));
    auto result = cacher.cache(std::move(collection));
    return {pieceIds(result.skipped), pieceIds(result.updated), pieceIds(result.upToDate)};
  }

  std::string cachedTitle(const GameReleaseKey& key) {
    TitleGamePiece read(key, userId);
    fillGamePieceFromDb(session, read);
    return read.hasValue() ? read.value()->serialized() : "";
  }

  GamePiecesCacher cacher{session, isPullerResultForCaching};
  std::uint64_t lastDataId = 0;
};

TEST_F(GamePiecesCacherTest, SortsPiecesIntoSkippedUpdatedAndUpToDate) {
  std::vector<std::unique_ptr<GamePiece>> pieces;
  pieces.push_back(title(first, "One"));
  pieces.push_back(isDlc(first, true));
  pieces.push_back(stamped(std::make_unique<PriceGamePiece>(first)));
  static_cast<PriceGamePiece&>(*pieces.back()).setValue(fundamentals::nullopt);
  auto lastPlayed = std::make_unique<MyLastPlayedDateGamePiece>(first, userId);
  lastPlayed->setValue(MyLastPlayedDateGamePieceValue(fundamentals::nullopt));
  pieces.push_back(stamped(std::move(lastPlayed)));
  const auto firstRound = cache(std::move(pieces));
  EXPECT_THAT(firstRound.skipped, ElementsAre("price:zarn_1"));
  EXPECT_THAT(firstRound.updated, ElementsAre("isDlc:zarn_1", "myLastPlayedDate:zarn_1", "title:zarn_1"));
  EXPECT_THAT(firstRound.upToDate, IsEmpty());

  pieces.clear();
  pieces.push_back(title(first, "One"));
  pieces.push_back(isDlc(first, true));
  const auto sameValues = cache(std::move(pieces));
  EXPECT_THAT(sameValues.updated, IsEmpty());
  EXPECT_THAT(sameValues.upToDate, ElementsAre("isDlc:zarn_1", "title:zarn_1"));

  auto older = title(first, "Older");
  pieces.clear();
  pieces.push_back(title(first, "Newer"));
  EXPECT_THAT(cache(std::move(pieces)).updated, ElementsAre("title:zarn_1"));
  pieces.clear();
  pieces.push_back(std::move(older));
  EXPECT_THAT(cache(std::move(pieces)).upToDate, ElementsAre("title:zarn_1"));
  EXPECT_THAT(cachedTitle(first), HasSubstr("Newer"));
}

TEST_F(GamePiecesCacherTest, PieceWithoutValueIsLoggedAndItsCollectionStillCached) {
  test_support::LogCapture log;
  std::vector<std::unique_ptr<GamePiece>> pieces;
  pieces.push_back(title(first, fundamentals::nullopt));
  pieces.push_back(title(second, "Two"));
  const auto outcome = cache(std::move(pieces));
  EXPECT_THAT(outcome.updated, ElementsAre("title:zarn_2"));
  EXPECT_THAT(outcome.upToDate, ElementsAre("title:zarn_1"));
  EXPECT_THAT(log.lines(), HasSubstr("Requested caching of empty game piece of type 'title'."));
  EXPECT_EQ(cachedTitle(first), "");
  EXPECT_THAT(cachedTitle(second), HasSubstr("Two"));
}

TEST_F(GamePiecesCacherTest, AchievementsAreComparedWithTheStoredOnes) {
  const auto achievement = client_base::Achievement(
      "A1", "First", fundamentals::nullopt, fundamentals::language::Language("en-US"), true, fundamentals::nullopt,
      "https://img/u.png", fundamentals::nullopt, false, true, 12.5, "rare", "backend-A1");
  std::vector<std::unique_ptr<GamePiece>> pieces;
  pieces.push_back(achievements(first, {}));
  pieces.push_back(achievements(second, {achievement}));
  auto outcome = cache(std::move(pieces));
  EXPECT_THAT(outcome.skipped, ElementsAre("myAchievements:zarn_1"));
  EXPECT_THAT(outcome.updated, ElementsAre("myAchievements:zarn_2"));

  pieces.clear();
  pieces.push_back(achievements(second, {achievement}));
  EXPECT_THAT(cache(std::move(pieces)).upToDate, ElementsAre("myAchievements:zarn_2"));

  pieces.clear();
  pieces.push_back(achievements(second, {}));
  EXPECT_THAT(cache(std::move(pieces)).updated, ElementsAre("myAchievements:zarn_2"));
  EXPECT_THAT(allAchievementsFor(session, second, userId, fundamentals::language::Language("en-US")), IsEmpty());
}

TEST_F(GamePiecesCacherTest, ImagesWithoutAnyImageRecordAnEmptyWebCache) {
  auto images = std::make_unique<ImagesGamePiece>(first);
  images->setUserId(userId);
  ImagesGamePieceValue::Images empty;
  for (const auto& type : games_db::expectedFrontendImageTypes()) empty[type] = fundamentals::nullopt;
  images->setImagesIfNotDefinedAlready(empty);
  std::vector<std::unique_ptr<GamePiece>> pieces;
  pieces.push_back(stamped(std::move(images)));
  EXPECT_THAT(cache(std::move(pieces)).skipped, ElementsAre("images:zarn_1"));
  EXPECT_TRUE(website_data::isWebCacheStored(session, first, userId));
}

TEST_F(GamePiecesCacherTest, AfterShutdownEveryPieceComesBackUpToDate) {
  cacher.shutdown();
  std::vector<std::unique_ptr<GamePiece>> pieces;
  pieces.push_back(title(first, "One"));
  pieces.push_back(isDlc(second, false));
  const auto outcome = cache(std::move(pieces));
  EXPECT_THAT(outcome.upToDate, ElementsAre("isDlc:zarn_2", "title:zarn_1"));
  EXPECT_EQ(rowsIn("GamePieces"), 0);
}

TEST(GamePiecesCacherListsTest, EveryPullerIsEitherCachedOrNot) {
  std::vector<std::string> cached;
  std::vector<std::string> notCached;
  for (const auto& [puller, types] : supportedPiecesByPullerType()) {
    EXPECT_TRUE(isPullerKnownToCacher(puller)) << pullerTypeName(puller);
    EXPECT_NE(isPullerResultForCaching(puller), isPullerResultNotForCaching(puller)) << pullerTypeName(puller);
    (isPullerResultForCaching(puller) ? cached : notCached).push_back(pullerTypeName(puller));
  }
  EXPECT_EQ(cached.size(), 14u);
  EXPECT_EQ(notCached.size(), 8u);
  EXPECT_FALSE(isPullerKnownToCacher(typeid(int)));
}

}  // namespace
}  // namespace tavrel::user_library::internals
