// How long a page waits for 5,000 releases x 10 piece types that the piece cache holds, from the
// fill request to the last "GamesPiecesData" message; and how many pieces per second the pieces
// cacher stores compared with a bare sqlite3 insert of the same rows. Run with `ctest -L bench`.

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "communication/action_publisher.h"
#include "frontend_communication/data_pieces_sender.h"
#include "frontend_communication/message_sender.h"
#include "product_storage/tavrel_db.h"
#include "tests/support/temporary_root.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/game_pieces_cacher.h"
#include "user_library/game_pieces_sink.h"
#include "user_library/tests/games_pieces_scheduler_fixture.h"

namespace tavrel::user_library {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;
using fundamentals::GameReleaseKey;
using internals::GamePiece;
using internals::GamePiecesCollection;

constexpr int releases = 5000;
constexpr std::uint64_t userId = 7;
const std::set<std::string> pieceTypes = {"title",      "summary", "originalTitle", "originalSortingTitle",
                                          "parent",     "myTags",  "changelog",     "myAchievementsCount",
                                          "myIsHidden", "myRating"};

// The ten pieces of one release, filled, with data ids from `dataId`.
std::vector<std::unique_ptr<GamePiece>> filledPieces(int release, std::uint64_t& dataId) {
  const GameReleaseKey key("zarn_" + std::to_string(release));
  const auto text = "Game " + std::to_string(release);
  std::vector<std::unique_ptr<GamePiece>> pieces;
  auto title = std::make_unique<internals::TitleGamePiece>(key, userId);
  title->setValue(text);
  pieces.push_back(std::move(title));
  auto summary = std::make_unique<internals::SummaryGamePiece>(key, userId);
  summary->setValue("About " + text);
  pieces.push_back(std::move(summary));
  auto original = std::make_unique<internals::OriginalTitleGamePiece>(key, userId);
  original->setValue(text);
  pieces.push_back(std::move(original));
  auto sorting = std::make_unique<internals::OriginalSortingTitleGamePiece>(key, userId);
  sorting->setValue("game " + std::to_string(release));
  pieces.push_back(std::move(sorting));
  auto parent = std::make_unique<internals::ParentGamePiece>(key);
  parent->setValue(GameReleaseKey("zarn_1"));
  pieces.push_back(std::move(parent));
  auto tags = std::make_unique<internals::MyTagsGamePiece>(key, userId);
  tags->setValue(std::vector<std::string>{"rpg", "indie"});
  pieces.push_back(std::move(tags));
  auto changelog = std::make_unique<internals::ChangelogGamePiece>(key);
  changelog->setValue("Fixed " + text);
  pieces.push_back(std::move(changelog));
  auto count = std::make_unique<internals::MyAchievementsCountGamePiece>(key);
  count->setUserId(userId);
  count->setValue(3U, 10U);
  pieces.push_back(std::move(count));
  auto hidden = std::make_unique<internals::MyIsHiddenGamePiece>(key, userId);
  hidden->setValue(false);
  pieces.push_back(std::move(hidden));
  auto rating = std::make_unique<internals::MyRatingGamePiece>(key, userId);
  rating->setValue(static_cast<unsigned char>(4));
  pieces.push_back(std::move(rating));
  for (auto& piece : pieces) piece->dataId = ++dataId;
  return pieces;
}

// Counts the pieces of every batch the sink publishes, next to the pages' senders.
class CountingMonitor : public internals::GamePiecesSenderMonitor {
public:
  void sendGamePiecesToFrontend(const GamePiecesCollection& pieces) override { count += pieces.size(); }
  std::size_t count = 0;
};

class CountingPage : public frontend_communication::MessageSender {
public:
  void publishToJs(const std::string&) override {
    ++messages;
    last = std::chrono::steady_clock::now();
  }
  std::size_t messages = 0;
  std::chrono::steady_clock::time_point last;
};

TEST(PiecesDeliveryBenchmark, FillRequestAnsweredFromTheFilledPieceCache) {
  testing_support::GamesPiecesSchedulerServices services;
  {
    product_storage::tavrel_db::TavrelDb db("benchmark cache filling");
    std::uint64_t dataId = 0;
    for (int release = 1; release <= releases; ++release) {
      for (const auto& piece : filledPieces(release, dataId)) {
        if (const auto* user = dynamic_cast<const internals::UserGamePiece*>(piece.get())) {
          internals::storeGamePieceInDb(db.session(), *user);
        } else {
          internals::storeGamePieceInDb(db.session(), *piece);
        }
      }
    }
  }
  GamePiecesSink sink(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  CountingPage page;
  DataPiecesSender sender(page);
  CountingMonitor counted;
  const auto scheduler = services.create(sink);
  std::set<GameReleaseKey> keys;
  for (int release = 1; release <= releases; ++release) keys.insert(GameReleaseKey("zarn_" + std::to_string(release)));
  const std::size_t expected = keys.size() * pieceTypes.size();

  const auto start = std::chrono::steady_clock::now();
  communication::ActionPublisher().publishAction<FillGamePiecesAction>(
      internals::GamesPiecesPullRequest{keys, pieceTypes, data_pieces::DataPieceQuerySource::FrontendQuery});
  testing_support::pumpUntil(
      sink, [&] { return counted.count >= expected; }, std::chrono::minutes(5));
  ASSERT_EQ(counted.count, expected);
  const auto elapsed = Milliseconds(page.last - start).count();
  std::cout << "Fill request of " << releases << " releases x " << pieceTypes.size()
            << " piece types from the piece cache: last GamesPiecesData after " << elapsed << " ms (" << page.messages
            << " messages)" << std::endl;
  RecordProperty("lastGamesPiecesDataMs", std::to_string(elapsed));
}

TEST(CacherBenchmark, CacherAgainstABareSqliteInsert) {
  // As in the client: the cacher's session works inside a transaction, committed per collection.
  product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  product_storage::tavrel_db::TavrelDb db("benchmark cacher session");
  auto& session = db.session();
  GamePiecesCollection pieces;
  std::uint64_t dataId = 0;
  std::vector<std::tuple<std::string, std::string, std::string>> rows;
  // Releases of their own: the fill benchmark of the same process has already cached its releases.
  for (int release = releases + 1; release <= 2 * releases; ++release) {
    for (auto& piece : filledPieces(release, dataId)) {
      rows.emplace_back(piece->key.str(), piece->identifier(), piece->value()->serialized());
      pieces.add(std::move(piece));
    }
  }
  internals::GamePiecesCacher cacher(session, internals::isPullerResultForCaching);
  const auto cacherStart = std::chrono::steady_clock::now();
  const auto cached = cacher.cache(std::move(pieces));
  const auto cacherMs = Milliseconds(std::chrono::steady_clock::now() - cacherStart).count();
  ASSERT_EQ(cached.updated.size(), rows.size());

  test_support::TemporaryFolder folder;
  sqlite3* bare = nullptr;
  ASSERT_EQ(sqlite3_open((folder.string() + "/bare.db").c_str(), &bare), SQLITE_OK);
  sqlite3_exec(bare,
               "CREATE TABLE Pieces(releaseKey TEXT, type TEXT, userId INTEGER, value TEXT, "
               "UNIQUE(releaseKey, type, userId));",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(bare, "INSERT INTO Pieces VALUES(?, ?, 7, ?);", -1, &insert, nullptr);
  const auto bareStart = std::chrono::steady_clock::now();
  sqlite3_exec(bare, "BEGIN;", nullptr, nullptr, nullptr);
  for (const auto& [key, type, value] : rows) {
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, type.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_exec(bare, "COMMIT;", nullptr, nullptr, nullptr);
  const auto bareMs = Milliseconds(std::chrono::steady_clock::now() - bareStart).count();
  sqlite3_finalize(insert);
  sqlite3_close(bare);

  const double cacherRate = rows.size() / (cacherMs / 1000.0);
  const double bareRate = rows.size() / (bareMs / 1000.0);
  std::cout << "Cacher: " << rows.size() << " pieces in " << cacherMs << " ms (" << cacherRate
            << " pieces/s); bare sqlite3 insert: " << bareMs << " ms (" << bareRate
            << " rows/s); ratio cacher/bare = " << cacherRate / bareRate << std::endl;
}

}  // namespace
}  // namespace tavrel::user_library
