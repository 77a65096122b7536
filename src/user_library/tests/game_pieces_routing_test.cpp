#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"
#include "error_handling/traced_error.h"
#include "product_storage/tavrel_db.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_factory.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_piece_pullers.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_piece_synthesizer.h"
#include "user_library/game_pieces.h"
#include "user_library/game_pieces_filler.h"
#include "user_library/game_pieces_requests.h"
#include "user_library/puller_piece_tables.h"
#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using data_pieces::DataPieceQuerySource;
using fundamentals::GameReleaseKey;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

std::set<std::string> pullersOf(const PullerTree& tree) {
  std::set<std::string> names;
  for (const auto& entry : tree) names.insert(pullerTypeName(entry.puller));
  return names;
}

TEST(PullerPieceTablesTest, RowsCountsAndInvariants) {
  const auto& supported = supportedPiecesByPullerType();
  const std::map<std::string, std::size_t> counts = {{"GameReleaseKeyPiecesPuller", 1},
                                                     {"CachedPiecesPuller", 39},
                                                     {"LocalPiecesPuller", 11},
                                                     {"AvailableOperationsPiecesPuller", 1},
                                                     {"ExternalPlatformPiecesPuller", 3},
                                                     {"MyAchievementsPiecesPuller", 1},
                                                     {"GamePlayPiecesPuller", 3},
                                                     {"LibraryPiecesPuller", 20},
                                                     {"NotOwnedReleasesLibraryPiecesPuller", 3},
                                                     {"GamesDbPiecesPullerByRelease", 17},
                                                     {"GenericGamesPiecesPuller", 4},
                                                     {"LegacyProductDetailsPuller", 2},
                                                     {"CatalogPuller", 11},
                                                     {"ProductDetailsPuller", 10},
                                                     {"AchievementStatsPuller", 1},
                                                     {"FriendsOwningPiecesPuller", 1},
                                                     {"AchievementsPuller", 1},
                                                     {"RemoteConfigPiecesPuller", 4},
                                                     {"PluginPiecesPuller", 20},
                                                     {"GameTouchesPuller", 1},
                                                     {"PricesPuller", 1},
                                                     {"ReviewPuller", 1}};
  std::map<std::string, std::size_t> actual;
  for (const auto& [puller, names] : supported) actual[pullerTypeName(puller)] = names.size();
  EXPECT_EQ(actual, counts);
  EXPECT_EQ(supported.at(typeid(LibraryPiecesPuller)), supported.at(typeid(PluginPiecesPuller)));

  std::set<std::string> anySupported;
  for (const auto& [puller, names] : supported) anySupported.insert(names.begin(), names.end());
  EXPECT_FALSE(anySupported.contains(cloudSavesGamePieceName));
  EXPECT_FALSE(anySupported.contains(achievementsRankGamePieceName));
  EXPECT_EQ(anySupported.size(), 53u);

  const auto& synthesized = synthesizedPiecesByPullerType();
  EXPECT_EQ(synthesized.size(), 7u);
  std::set<std::string> synthesizedOnce;
  for (const auto& [puller, names] : synthesized) {
    for (const auto& name : names) {
      EXPECT_TRUE(supported.at(puller).contains(name)) << pullerTypeName(puller) << " " << name;
      EXPECT_TRUE(synthesizedOnce.insert(name).second) << name;
    }
  }
}

TEST(PullerPieceTablesTest, TreesHoldEachPullerOnceAndFollowOnlyEarlierEntries) {
  struct Case {
    const char* name;
    PullerTree (*build)(bool);
    std::size_t withExternal;
  };
  for (const auto& [name, build, withExternal] :
       {Case{"request", requestRespondingTree, 22}, Case{"refresh", refreshRequestTree, 21},
        Case{"invalidating", cacheInvalidatingTree, 18}, Case{"non games db", nonGamesDbCacheInvalidatingTree, 15}}) {
    SCOPED_TRACE(name);
    const auto tree = build(true);
    EXPECT_EQ(tree.size(), withExternal);
    EXPECT_EQ(pullersOf(tree).size(), withExternal);
    std::set<std::type_index> seen;
    for (const auto& entry : tree) {
      EXPECT_TRUE(supportedPiecesByPullerType().contains(entry.puller));
      if (entry.follows) {
        EXPECT_TRUE(seen.contains(*entry.follows)) << pullerTypeName(entry.puller);
      }
      seen.insert(entry.puller);
    }
    const auto without = build(false);
    EXPECT_EQ(without.size(), withExternal - 1);
    EXPECT_FALSE(pullersOf(without).contains("ExternalPlatformPiecesPuller"));
  }
  EXPECT_FALSE(pullersOf(refreshRequestTree(true)).contains("CachedPiecesPuller"));
  EXPECT_FALSE(pullersOf(nonGamesDbCacheInvalidatingTree(true)).contains("ReviewPuller"));
}

class GamePieceSynthesizerTest : public testing::Test {
protected:
  GamePieceFactory factory;
  GamePieceSynthesizer synthesizer{synthesizedPiecesByPullerType(), factory};
  const GameReleaseKey key{"zarn_12"};
};

TEST_F(GamePieceSynthesizerTest, AddsOnlyTheTypesNotRequestedYet) {
  auto pieces = testing_support::gamePieces({{"changelog", "zarn_12"}}, DataPieceQuerySource::FrontendQuery);
  synthesizer.synthesizeGamePieces(typeid(LegacyProductDetailsPuller), key, DataPieceQuerySource::InternalRefresh,
                                   pieces);
  EXPECT_THAT(testing_support::pieceIds(pieces), ElementsAre("changelog:zarn_12", "goodies:zarn_12"));
  const auto& requested = *pieces.pieces().at("changelog").at(key);
  EXPECT_FALSE(requested.isSynthesized);
  EXPECT_EQ(requested.source, DataPieceQuerySource::FrontendQuery);
  const auto& added = *pieces.pieces().at("goodies").at(key);
  EXPECT_TRUE(added.isSynthesized);
  EXPECT_EQ(added.source, DataPieceQuerySource::InternalRefresh);
  EXPECT_FALSE(added.hasValue());

  synthesizer.synthesizeGamePieces(typeid(LegacyProductDetailsPuller), key, DataPieceQuerySource::InternalRefresh,
                                   pieces);
  EXPECT_EQ(pieces.size(), 2u);
}

TEST_F(GamePieceSynthesizerTest, UnknownPullerAndConflictingTableAreRefused) {
  GamePiecesCollection pieces;
  try {
    synthesizer.synthesizeGamePieces(typeid(PricesPuller), key, DataPieceQuerySource::FrontendQuery, pieces);
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(),
              "Trying to synthesize pieces for puller 'PricesPuller' but it has no pieces to synthesize.");
  }

  SynthesizedPiecesTable conflicting = {{typeid(CatalogPuller), {"title", "meta"}},
                                        {typeid(ReviewPuller), {"title", "meta"}}};
  test_support::LogCapture log;
  try {
    GamePieceSynthesizer refused(conflicting, factory);
    FAIL() << "no error";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "GamePieceSynthesizer failed verification.");
  }
  const auto lines = log.lines();
  for (const char* name : {"'title'", "'meta'"}) EXPECT_THAT(lines, HasSubstr(std::string("synthesizes ") + name));
}

// Records which puller saw which piece; fills the pieces named at construction.
class RecordingTreePuller : public GamePiecesPuller {
public:
  struct Journal {
    std::mutex mutex;
    std::vector<std::string> lines;
    void add(const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    }
  };
  RecordingTreePuller(std::type_index type, Journal& journal, std::set<std::string> fills)
      : type_(type), journal_(journal), fills_(std::move(fills)) {}

  void getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) override {
    pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                        GamePiecesCollection::Visitor([&](std::unique_ptr<GamePiece>& piece) {
                          journal_.add(pullerTypeName(type_) + ":" + piece->identifier());
                          if (fills_.contains(piece->identifier())) {
                            piece->storeValue(std::make_unique<data_pieces::UniversalPieceValue>("{}"));
                          }
                        }));
    listener.onProcessingDone(pieces, type_);
  }

private:
  std::type_index type_;
  Journal& journal_;
  std::set<std::string> fills_;
};

class CollectingCacher : public data_pieces::DataPiecesCacher<GamePiecesCollection> {
public:
  CollectingCacher(sql_fundamentals::DatabaseSession&, const std::function<bool(const std::type_index&)>&) {}
  void shutdown() override {}
  data_pieces::CachedDataPieces<GamePiecesCollection> cache(GamePiecesCollection pieces) override {
    return {std::move(pieces), {}, {}};
  }
  void onCachingSkipped(GamePiecesCollection pieces) override {
    std::lock_guard lock(mutex_);
    for (auto& id : testing_support::pieceIds(pieces)) received_.push_back(id);
    changed_.notify_all();
  }
  void onCacheUpdated(GamePiecesCollection) override {}
  void onCacheUpToDate(GamePiecesCollection) override {}
  bool shouldCachePuller(const std::type_index&) override { return false; }

  std::vector<std::string> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
    return received_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
};

using TreeSchedulerBase = data_pieces::DataPiecesRequestScheduler<GamePiecesPuller, CollectingCacher>;

// Every puller of the table on its own thread; `fills` names, per puller, the types it fills.
class TreeScheduler : public TreeSchedulerBase {
public:
  TreeScheduler(http::AuthenticatedRequestSender& sender, const PullerTree& tree,
                std::map<std::string, std::set<std::string>> fills)
      : TreeSchedulerBase("tree test", sender, threads(journal, std::move(fills)), {}) {
    GamePiecesFiller::PullerDependencies dependencies;
    for (const auto& [puller, follows] : tree) {
      addPullerDependencyEntry<GamePiecesFiller>(dependencies, supportedPiecesByPullerType(), puller, follows);
    }
    filler = std::make_unique<GamePiecesFiller>(cacherThread(), std::move(dependencies));
    QObject::connect(
        filler.get(), &GamePiecesFiller::failedToFillGamePieces, filler.get(),
        [this](GamePiecesCollection& pieces) {
          std::lock_guard lock(failedMutex);
          for (auto& id : testing_support::pieceIds(pieces)) failed.push_back(id);
          failedChanged.notify_all();
        },
        Qt::DirectConnection);
    startThreads();
  }
  ~TreeScheduler() override { stopThreads(); }

  // Routes one piece per type of release "zarn_5" and waits for `failures` failed pieces.
  std::vector<std::string> route(const std::vector<std::string>& types, std::size_t failures) {
    std::vector<std::pair<std::string, std::string>> pieces;
    for (const auto& type : types) pieces.emplace_back(type, "zarn_5");
    auto collection = testing_support::gamePieces(pieces);
    filler->fill(collection, filler->dependencies().root);
    std::unique_lock lock(failedMutex);
    failedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return failed.size() >= failures; });
    return failed;
  }

  RecordingTreePuller::Journal journal;
  std::unique_ptr<GamePiecesFiller> filler;
  std::mutex failedMutex;
  std::condition_variable failedChanged;
  std::vector<std::string> failed;

private:
  static PullerThreads threads(RecordingTreePuller::Journal& journal,
                               std::map<std::string, std::set<std::string>> fills) {
    PullerThreads threads;
    for (const auto& [puller, names] : supportedPiecesByPullerType()) {
      const auto type = puller;
      auto filled = fills[pullerTypeName(type)];
      threads.emplace(type, std::make_unique<data_pieces::DataPiecesSimplePullerThread<GamePiecesPuller>>(
                                pullerTypeName(type), [type, &journal, filled](const fundamentals::AbortSignal&) {
                                  return std::make_unique<RecordingTreePuller>(type, journal, filled);
                                }));
    }
    return threads;
  }
};

class GamePiecesFillerTest : public testing::Test {
protected:
  GamePiecesFillerTest() { product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded(); }
  data_pieces::testing_support::QuietRequestSender sender;
};

TEST_F(GamePiecesFillerTest, UnfilledPiecesFollowOnlyTheirPullersFollowers) {
  TreeScheduler scheduler(sender, requestRespondingTree(false), {{"GamePlayPiecesPuller", {"myFriendsActivity"}}});
  const auto failed = scheduler.route(
      {"myPlayTime", "myAchievementsCount", "myFriendsActivity", "myIsHidden", "cloudSaves", "achievementsRank"}, 5);
  EXPECT_THAT(failed, UnorderedElementsAre("achievementsRank:zarn_5", "cloudSaves:zarn_5", "myPlayTime:zarn_5",
                                           "myAchievementsCount:zarn_5", "myIsHidden:zarn_5"));
  EXPECT_THAT(scheduler.cacher().waitFor(1), ElementsAre("myFriendsActivity:zarn_5"));
  std::lock_guard lock(scheduler.journal.mutex);
  EXPECT_THAT(scheduler.journal.lines,
              UnorderedElementsAre("CachedPiecesPuller:myPlayTime", "CachedPiecesPuller:myAchievementsCount",
                                   "CachedPiecesPuller:myFriendsActivity", "CachedPiecesPuller:myIsHidden",
                                   "GamePlayPiecesPuller:myPlayTime", "GamePlayPiecesPuller:myAchievementsCount",
                                   "GamePlayPiecesPuller:myFriendsActivity",
                                   "AchievementStatsPuller:myAchievementsCount", "PluginPiecesPuller:myIsHidden",
                                   "LibraryPiecesPuller:myIsHidden", "NotOwnedReleasesLibraryPiecesPuller:myIsHidden"));
}

TEST_F(GamePiecesFillerTest, InvalidatingTreesStartPastTheLocalPullers) {
  {
    TreeScheduler scheduler(sender, cacheInvalidatingTree(false), {});
    const auto failed = scheduler.route({"platform", "availableOperations", "addedToLibraryDates", "localState"}, 4);
    EXPECT_THAT(failed, UnorderedElementsAre("platform:zarn_5", "availableOperations:zarn_5",
                                             "addedToLibraryDates:zarn_5", "localState:zarn_5"));
    std::lock_guard lock(scheduler.journal.mutex);
    EXPECT_THAT(scheduler.journal.lines,
                UnorderedElementsAre("RemoteConfigPiecesPuller:localState", "GenericGamesPiecesPuller:localState"));
  }
  TreeScheduler scheduler(sender, nonGamesDbCacheInvalidatingTree(false), {});
  EXPECT_THAT(scheduler.route({"reviewScore"}, 1), ElementsAre("reviewScore:zarn_5"));
  std::lock_guard lock(scheduler.journal.mutex);
  EXPECT_THAT(scheduler.journal.lines, ElementsAre("CatalogPuller:reviewScore"));
}

TEST_F(GamePiecesFillerTest, CachedPiecesPullerAnswersFromThePieceCache) {
  product_storage::tavrel_db::TavrelDb db("routing test writer");
  PriceGamePiece stored(GameReleaseKey("zarn_5"));
  stored.setValue(fundamentals::nullopt);
  ASSERT_TRUE(storeGamePieceInDb(db.session(), stored));

  testing_support::RecordingPiecesListener listener;
  fundamentals::AbortSignal abort;
  testing_support::UnusedPullerEnvironment environment;
  product_storage::tavrel_db::TavrelDb reader("routing test reader");
  CachedPiecesPuller puller(abort, reader.session(), environment);
  auto pieces = testing_support::gamePieces({{"price", "zarn_5"}, {"price", "zarn_6"}});
  puller.getDataFor(pieces, listener);
  EXPECT_THAT(listener.filled(), ElementsAre("price:zarn_5"));
  EXPECT_THAT(listener.notFilled(), ElementsAre("price:zarn_6"));
}

TEST(GamesPiecesPullRequestTest, ReadFromPageArguments) {
  const auto read = [](const std::string& text) {
    return createGamesPiecesPullRequest(Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>());
  };
  auto request = read(R"({"gameReleaseKeys": ["zarn_1", "zarn_1", "steam_2"], "pieceIds": ["title"]})");
  EXPECT_EQ(request.keys, (std::set<GameReleaseKey>{GameReleaseKey("zarn_1"), GameReleaseKey("steam_2")}));
  EXPECT_EQ(request.types, std::set<std::string>{"title"});
  request.source = DataPieceQuerySource::FrontendRefresh;
  EXPECT_EQ(fundamentals::string_algorithms::toString(request),
            "FrontendRefresh for these games (2): 'steam_2' 'zarn_1' and pieces (1): 'title'");
  EXPECT_TRUE(read(R"({"gameReleaseKeys": [], "pieceIds": []})").keys.empty());

  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({})", "'GetGamesPieces' JSON did not contain property: 'gameReleaseKeys'"},
      {R"({"gameReleaseKeys": ["zarn_1"]})", "'GetGamesPieces' JSON did not contain property: 'pieceIds'"},
      {R"({"gameReleaseKeys": ["zarn_1"], "pieceIds": [null]})", "'GetGamesPieces' JSON malformed: "},
      {R"({"gameReleaseKeys": ["nokey"], "pieceIds": []})", ""},
  };
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    try {
      read(text);
      ADD_FAILURE() << "accepted";
    } catch (const error_handling::TracedError& error) {
      EXPECT_THAT(error.message(), HasSubstr(message));
    }
  }
  EXPECT_THROW(createGamesPiecesPullRequest(nullptr), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library::internals
