// How long the game-piece cache takes to store 10,000 pieces in one transaction (new, then
// unchanged), and how `allCachedData` compares with a plain SELECT of the same rows; run with
// `ctest -L bench`.

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <gtest/gtest.h>

#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int benchmarkReleases = 1000;

std::vector<std::unique_ptr<GamePiece>> benchmarkPieces() {
  std::vector<std::unique_ptr<GamePiece>> pieces;
  const Language english("en-US");
  for (int release = 1; release <= benchmarkReleases; ++release) {
    const fundamentals::GameReleaseKey key("zarn_" + std::to_string(release));
    auto title = std::make_unique<TitleGamePiece>(key, 7);
    title->setValue("Game " + std::to_string(release));
    pieces.push_back(std::move(title));
    auto tags = std::make_unique<StoreTagsGamePiece>(key, english);
    tags->setValue({{"1", "RPG"}, {"2", "Indie"}});
    pieces.push_back(std::move(tags));
    auto rating = std::make_unique<MyRatingGamePiece>(key, 7);
    rating->setValue(4);
    pieces.push_back(std::move(rating));
    for (const char* type : {"price", "dlcs", "parent", "platform", "changelog", "storeImages", "reviewScore"}) {
      auto piece = std::make_unique<UnknownGamePiece>(key, type);
      piece->storeValue(std::make_unique<data_pieces::UniversalPieceValue>(R"({"value":")" + std::string(type) +
                                                                           std::to_string(release) + R"("})"));
      pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

template <typename Work>
double timed(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

class GamePieceStorageBenchmark : public sql_fundamentals::test_fixtures::ProductTablesTest {
protected:
  std::size_t storeAll(const std::vector<std::unique_ptr<GamePiece>>& pieces) {
    std::size_t changed = 0;
    session.lockWrite();
    session.begin();
    for (const auto& piece : pieces) {
      const auto* user = dynamic_cast<const UserGamePiece*>(piece.get());
      changed += user != nullptr ? storeGamePieceInDb(session, *user) : storeGamePieceInDb(session, *piece);
    }
    session.commit();
    session.unlockWrite();
    return changed;
  }
};

TEST_F(GamePieceStorageBenchmark, StoreTenThousandPiecesAndReadThemBack) {
  const auto pieces = benchmarkPieces();
  std::size_t changed = 0;
  const double firstStore = timed([&] { changed = storeAll(pieces); });
  EXPECT_EQ(changed, pieces.size());
  const double unchangedStore = timed([&] { changed = storeAll(pieces); });
  EXPECT_EQ(changed, 0u);

  std::size_t cachedCount = 0;
  const double cached = timed([&] { cachedCount = allCachedData(session, Language("en-US")).size(); });
  EXPECT_EQ(cachedCount, pieces.size());
  std::size_t plainCount = 0;
  const double plain = timed([&] {
    Poco::Data::Statement statement(session);
    statement << "SELECT gp.releaseKey, gpt.type, gp.value, gp.userId, gp.languageId FROM GamePieces AS gp "
                 "INNER JOIN GamePieceTypes AS gpt ON gp.gamePieceTypeId = gpt.id",
        Poco::Data::Keywords::now;
    plainCount = Poco::Data::RecordSet(statement).rowCount();
  });
  EXPECT_EQ(plainCount, pieces.size());

  std::cout << "storeGamePieceInDb, " << pieces.size() << " pieces in one transaction: first store " << firstStore
            << " ms, unchanged " << unchangedStore << " ms\n"
            << "allCachedData " << cached << " ms, plain SELECT " << plain << " ms, ratio " << cached / plain << "\n";
}

}  // namespace
}  // namespace tavrel::user_library::internals
