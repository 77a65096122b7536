#include "data_pieces/data_pieces_cacher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"

namespace tavrel::data_pieces {
namespace {

using testing::ElementsAre;
using testing_support::collectionOf;
using testing_support::Recorder;
using testing_support::TestCollection;
using testing_support::TestPiece;
using Element = DataPiecesCacherThreadInputElement<TestCollection>;

struct CachedPuller {};
struct UncachedPuller {};

// Keys starting with "u" were updated, with "s" skipped, the rest up to date; each receiver call
// is recorded as "<kind>:<ids>".
class CallsRecordingCacher : public DataPiecesCacher<TestCollection>, public Recorder {
public:
  void shutdown() override {
    change([&] { calls.push_back("shutdown"); });
  }
  CachedDataPieces<TestCollection> cache(TestCollection pieces) override {
    change([&] { calls.push_back("cache"); });
    CachedDataPieces<TestCollection> result;
    result.updated = pieces.extract([](const auto& piece) { return piece->key.starts_with("u"); });
    result.skipped = pieces.extract([](const auto& piece) { return piece->key.starts_with("s"); });
    result.upToDate = std::move(pieces);
    return result;
  }
  void onCachingSkipped(TestCollection pieces) override { record("skipped", pieces); }
  void onCacheUpdated(TestCollection pieces) override { record("updated", pieces); }
  void onCacheUpToDate(TestCollection pieces) override { record("upToDate", pieces); }
  bool shouldCachePuller(const std::type_index& puller) override { return puller == typeid(CachedPuller); }

  std::vector<std::string> calls;

private:
  void record(const std::string& kind, const TestCollection& pieces) {
    change([&] { calls.push_back(kind + ":" + testing_support::joinedIdsOf(pieces)); });
  }
};

class CacherThreadTest : public testing::Test {
protected:
  bool waitForCalls(std::size_t count) {
    return cacher_.waitFor([&] { return cacher_.calls.size() >= count; });
  }

  CallsRecordingCacher cacher_;
};

TEST_F(CacherThreadTest, ResultsOfAnUncachedPullerAreHandedOnAsSkipped) {
  DataPiecesCacherThread<Element> thread("pieces cacher thread", cacher_);
  thread.start();
  thread.emplace({typeid(UncachedPuller), collectionOf({{"t", "u1"}, {"t", "x"}})});
  ASSERT_TRUE(waitForCalls(1));
  thread.shutdown();
  thread.join();
  EXPECT_THAT(cacher_.calls, ElementsAre("skipped:t:u1,t:x", "shutdown"));
}

TEST_F(CacherThreadTest, CachedResultsComeBackInThreeCallsInOrderOnePartAfterTheOther) {
  DataPiecesCacherThread<Element> thread("pieces cacher thread", cacher_);
  thread.emplace({typeid(CachedPuller), collectionOf({{"t", "u1"}, {"t", "x"}, {"m", "s1"}})});
  thread.emplace({typeid(CachedPuller), collectionOf({{"t", "u2"}})});
  thread.start();
  ASSERT_TRUE(waitForCalls(8));
  EXPECT_THAT(cacher_.calls, ElementsAre("cache", "skipped:m:s1", "updated:t:u1", "upToDate:t:x",  //
                                         "cache", "skipped:", "updated:t:u2", "upToDate:"));
}

TEST_F(CacherThreadTest, ShutdownStopsTheThreadFirstAndThenTheCacher) {
  DataPiecesCacherThread<Element> thread("pieces cacher thread", cacher_);
  thread.start();
  thread.shutdown();
  thread.join();
  thread.emplace({typeid(CachedPuller), collectionOf({{"t", "x"}})});
  EXPECT_THAT(cacher_.calls, ElementsAre("shutdown"));
}

}  // namespace
}  // namespace tavrel::data_pieces
