#include "user_library/game_pieces_collection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using testing::ElementsAre;
using testing_support::gamePieces;
using testing_support::pieceIds;

TEST(GamePiecesCollectionTest, PlatformViewsTakeThePiecesOfOnePlatform) {
  EXPECT_TRUE(GamePiecesCollection().allPlatformProcessors().empty());

  auto pieces = gamePieces({{"title", "zarn_1"}, {"title", "steam_5"}, {"meta", "zarn_2"}, {"meta", "steam_5"}});
  auto views = pieces.allPlatformProcessors();
  ASSERT_EQ(2u, views.size());
  auto& steam = views.at(fundamentals::SupportedPlatform("steam"));
  EXPECT_TRUE(steam.anyPiece([](const auto& piece) { return piece->identifier() == "meta"; }));
  std::vector<std::string> visited;
  std::as_const(steam).foreachPiece(
      fundamentals::AbortSignal::nonAbortable_,
      GamePiecesCollection::ConstVisitor([&](const auto& piece) { visited.push_back(piece->key.str()); }));
  EXPECT_THAT(visited, ElementsAre("steam_5", "steam_5"));

  auto titles = steam.extract([](const auto& piece) { return piece->identifier() == "title"; });
  EXPECT_THAT(pieceIds(titles), ElementsAre("title:steam_5"));
  auto zarn = views.at(fundamentals::SupportedPlatform("zarn")).extract();
  EXPECT_THAT(pieceIds(zarn), ElementsAre("meta:zarn_2", "title:zarn_1"));
  EXPECT_THAT(pieceIds(pieces), ElementsAre("meta:steam_5"));
  EXPECT_EQ(1u, pieces.pieces().size());
}

TEST(GamePiecesCollectionTest, StringifiedCollectionsListFullIdsWithSeparatorsBetween) {
  std::stringstream empty;
  stringifyCollection(GamePiecesCollection(), empty);
  EXPECT_EQ("", empty.str());

  std::stringstream two;
  stringifyCollection(gamePieces({{"title", "zarn_1"}, {"meta", "zarn_1"}}), two);
  EXPECT_EQ(
      "GamePieceId: { key: 'zarn_1', type: 'meta', userId: '<NULL>' }, "
      "GamePieceId: { key: 'zarn_1', type: 'title', userId: '<NULL>' }",
      two.str());
}

TEST(GamePiecesCollectionTest, DuplicateGamePiecesAreRefused) {
  auto pieces = gamePieces({{"title", "zarn_1"}});
  EXPECT_THROW(pieces.add(std::make_unique<UnknownGamePiece>(fundamentals::GameReleaseKey("zarn_1"), "title")),
               error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library::internals
