#include "user_library/game_piece_factory.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "user_library/deserialization_visitor.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;

TEST(GamePieceFactoryTest, EmptyPiecesTakeConsecutiveDataIdsPerFactory) {
  GamePieceFactory factory;
  auto title = factory.createEmpty("title", GameReleaseKey("zarn_1"));
  auto tags = factory.createEmpty("storeTags", GameReleaseKey("zarn_1"));
  auto unknown = factory.createEmpty("achievementsRank", GameReleaseKey("zarn_1"));
  EXPECT_EQ(title->dataId, 1u);
  EXPECT_EQ(tags->dataId, 2u);
  EXPECT_EQ(unknown->dataId, 3u);
  EXPECT_EQ(dynamic_cast<TitleGamePiece&>(*title).userId(), 0u);
  EXPECT_FALSE(title->hasValue());
  EXPECT_EQ(dynamic_cast<StoreTagsGamePiece&>(*tags).language, Language::UnknownLanguage);
  EXPECT_NE(dynamic_cast<UnknownGamePiece*>(unknown.get()), nullptr);
  EXPECT_EQ(GamePieceFactory().createEmpty("title", GameReleaseKey("zarn_1"))->dataId, 1u);
}

TEST(GamePieceFactoryTest, PullRequestGivesOnePiecePerKeyAndNameInOrder) {
  GamePieceFactory factory;
  auto pieces = factory.createEmpty(GamesPiecesPullRequest{{GameReleaseKey("zarn_2"), GameReleaseKey("zarn_1")},
                                                           {"title", "price"},
                                                           data_pieces::DataPieceQuerySource::FrontendRefresh});
  std::vector<std::pair<std::string, std::uint64_t>> made;
  std::as_const(pieces).foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                                     [&made](const std::unique_ptr<GamePiece>& piece) {
                                       EXPECT_EQ(piece->source, data_pieces::DataPieceQuerySource::FrontendRefresh);
                                       made.emplace_back(piece->key.str() + ":" + piece->identifier(), piece->dataId);
                                     });
  // Created key by key, names in byte order; the collection itself walks type by type.
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const std::vector<std::pair<std::string, std::uint64_t>> expected{
      {"zarn_1:price", 1}, {"zarn_1:title", 2}, {"zarn_2:price", 3}, {"zarn_2:title", 4}};
  EXPECT_EQ(made, expected);
  EXPECT_TRUE(factory.createEmpty(GamesPiecesPullRequest{{GameReleaseKey("zarn_1")}, {}, {}}).empty());
  EXPECT_EQ(factory.createEmpty("title", GameReleaseKey("zarn_1"))->dataId, 5u);
}

TEST(GamePieceFactoryTest, PushRequestFillsEveryPieceOrFailsWhole) {
  GamePieceFactory factory;
  auto pieces = factory.create(GamePiecesPushRequest{
      {{GameReleaseKey("zarn_1"), {{"myRating", R"({"myRating":4})"}, {"price", R"({"price":null})"}}}}, {}, {}});
  std::size_t count = 0;
  std::as_const(pieces).foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                                     [&count](const std::unique_ptr<GamePiece>& piece) {
                                       ++count;
                                       EXPECT_EQ(piece->source, data_pieces::DataPieceQuerySource::Unknown);
                                       EXPECT_NE(piece->value(), nullptr);
                                     });
  EXPECT_EQ(count, 2u);
  EXPECT_THROW(factory.create(GamePiecesPushRequest{{{GameReleaseKey("zarn_1"), {{"title", "{"}}}}, {}, {}}),
               GamePieceDeserializationFailure);
}

}  // namespace
}  // namespace tavrel::user_library::internals
