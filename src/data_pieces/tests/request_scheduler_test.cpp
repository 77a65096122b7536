#include "data_pieces/data_pieces_request_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/tests/data_pieces_test_support.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_session.h"

namespace tavrel::data_pieces {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testing_support::collectionOf;
using testing_support::idsOf;
using testing_support::Recorder;
using testing_support::TestCollection;
using testing_support::TestListener;
using testing_support::TestPiece;
using testing_support::TestPuller;
using testing_support::TestRequest;

// Fills the pieces whose key holds its letter.
template <char letter>
class LetterPuller : public TestPuller {
public:
  explicit LetterPuller(const fundamentals::AbortSignal& abort) : abort_(abort) {}
  void getDataFor(TestCollection& pieces, TestListener& listener) override {
    pieces.foreachPiece(abort_, TestCollection::Visitor([](std::unique_ptr<TestPiece>& piece) {
                          if (piece->key.find(letter) != std::string::npos) piece->fill("{}");
                        }));
    listener.onProcessingDone(pieces, typeid(*this));
  }

private:
  const fundamentals::AbortSignal& abort_;
};
using PullerA = LetterPuller<'A'>;
using PullerB = LetterPuller<'B'>;
using PullerC = LetterPuller<'C'>;

// Works on a request until the thread is shut down.
class EndlessPuller : public TestPuller {
public:
  explicit EndlessPuller(const fundamentals::AbortSignal& abort) : abort_(abort) {}
  void getDataFor(TestCollection&, TestListener&) override {
    while (!abort_) std::this_thread::sleep_for(1ms);
  }

private:
  const fundamentals::AbortSignal& abort_;
};

// Records every part it gets as "<puller>|<how>|<ids>".
class PartsRecordingCacher : public DataPiecesCacher<TestCollection>, public Recorder {
public:
  PartsRecordingCacher(sql_fundamentals::DatabaseSession& session,
                       std::function<bool(const std::type_index&)> predicate)
      : sessionName(session.name()), predicate_(std::move(predicate)) {}

  void shutdown() override {}
  CachedDataPieces<TestCollection> cache(TestCollection pieces) override {
    CachedDataPieces<TestCollection> result;
    result.updated = std::move(pieces);
    return result;
  }
  void onCachingSkipped(TestCollection pieces) override { record("skipped", pieces); }
  void onCacheUpdated(TestCollection pieces) override { record("updated", pieces); }
  void onCacheUpToDate(TestCollection pieces) override { record("upToDate", pieces); }
  bool shouldCachePuller(const std::type_index& puller) override { return predicate_(puller); }

  const std::string sessionName;
  std::vector<std::string> parts;

private:
  void record(const std::string& how, const TestCollection& pieces) {
    if (pieces.empty()) return;
    change([&] { parts.push_back(how + "|" + testing_support::joinedIdsOf(pieces)); });
  }

  std::function<bool(const std::type_index&)> predicate_;
};

class RecordingFiller : public DataPiecesFiller<TestRequest>, public Recorder {
public:
  using DataPiecesFiller::DataPiecesFiller;
  void onFailedToFillDataPieces(TestCollection& pieces) override {
    change([&] {
      for (const auto& id : idsOf(pieces)) failed.push_back(id);
    });
    pieces = TestCollection();
  }
  bool isDataPieceUnknown(const TestPiece& piece) const override { return piece.identifier() == "unknown"; }

  std::vector<std::string> failed;
};

using Base = DataPiecesRequestScheduler<TestPuller, PartsRecordingCacher>;
using Thread = DataPiecesSimplePullerThread<TestPuller>;

template <typename Puller>
std::pair<const std::type_index, std::unique_ptr<Base::PullerThread>> threadOf(const std::string& name) {
  return {typeid(Puller), std::make_unique<Thread>(name, [](const fundamentals::AbortSignal& abort) {
            return std::make_unique<Puller>(abort);
          })};
}

Base::PullerThreads letterThreads() {
  Base::PullerThreads threads;
  threads.insert(threadOf<PullerA>("A"));
  threads.insert(threadOf<PullerB>("B"));
  threads.insert(threadOf<PullerC>("C"));
  return threads;
}

// Roots A {a, shared} and B {b, shared}; what A hands back goes to C {a, c}. Only A is cached.
class LetterScheduler : public Base {
public:
  LetterScheduler(http::AuthenticatedRequestSender& sender, PullerThreads threads)
      : Base("test pieces", sender, std::move(threads),
             [](const std::type_index& puller) { return puller == typeid(PullerA); }) {
    RecordingFiller::PullerDependencies dependencies;
    addPullerDependencyEntry<RecordingFiller>(dependencies, supported, typeid(PullerA), fundamentals::nullopt);
    addPullerDependencyEntry<RecordingFiller>(dependencies, supported, typeid(PullerB), fundamentals::nullopt);
    addPullerDependencyEntry<RecordingFiller>(dependencies, supported, typeid(PullerC),
                                              std::type_index(typeid(PullerA)));
    filler = std::make_unique<RecordingFiller>(cacherThread(), std::move(dependencies));
    startThreads();
  }
  ~LetterScheduler() override { stopThreads(); }

  void request(TestCollection pieces) { filler->fill(pieces, filler->dependencies().root); }

  const SupportedTypes supported = {{typeid(PullerA), {"a", "shared"}},
                                    {typeid(PullerB), {"b", "shared"}},
                                    {typeid(PullerC), {"a", "c"}},
                                    {typeid(EndlessPuller), {"a"}}};
  std::unique_ptr<RecordingFiller> filler;
};

class RequestSchedulerTest : public testing::Test {
protected:
  void SetUp() override { product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded(); }

  testing_support::QuietRequestSender sender_;
};

TEST_F(RequestSchedulerTest, SessionsAndTheCacherThreadAreNamedAfterTheScheduler) {
  LetterScheduler scheduler(sender_, letterThreads());
  EXPECT_EQ("Cacher DB Session in test pieces scheduler", scheduler.cacher().sessionName);
  EXPECT_EQ("Puller DB session in test pieces scheduler", scheduler.pullerSession().name());
  EXPECT_EQ("test pieces cacher thread", scheduler.cacherThread().name());
  EXPECT_EQ(&sender_, &scheduler.sender());
}

TEST_F(RequestSchedulerTest, PiecesFollowThePullerTreeToTheCacherOrToTheFailureCall) {
  LetterScheduler scheduler(sender_, letterThreads());
  scheduler.request(collectionOf({{"a", "A"}, {"a", "C"}, {"a", "none"}, {"b", "B"}, {"shared", "AB"}, {"z", "A"}}));
  auto& cacher = scheduler.cacher();
  auto& filler = *scheduler.filler;
  ASSERT_TRUE(cacher.waitFor([&] { return cacher.parts.size() == 3; }));
  ASSERT_TRUE(filler.waitFor([&] { return filler.failed.size() == 2; }));
  // The unnamed type fails at once and what neither A nor its fallback C could fill fails on C's
  // thread, which may come first on a busy machine.
  EXPECT_THAT(filler.failed, UnorderedElementsAre("z:A", "a:none"));
  EXPECT_THAT(cacher.parts, UnorderedElementsAre("updated|a:A,shared:AB", "skipped|b:B", "skipped|a:C"));
}

TEST_F(RequestSchedulerTest, AnEmptyRequestMakesNoWork) {
  LetterScheduler scheduler(sender_, letterThreads());
  scheduler.request(TestCollection());
  scheduler.stopThreads();
  EXPECT_TRUE(scheduler.cacher().parts.empty());
  EXPECT_TRUE(scheduler.filler->failed.empty());
}

TEST_F(RequestSchedulerTest, DependencyEntriesNeedAKnownPullerAndThread) {
  LetterScheduler scheduler(sender_, letterThreads());
  RecordingFiller::PullerDependencies dependencies;
  EXPECT_THROW(scheduler.addPullerDependencyEntry<RecordingFiller>(dependencies, {}, typeid(PullerA),
                                                                   std::type_index(typeid(PullerB))),
               std::out_of_range);
  EXPECT_THROW(scheduler.addPullerDependencyEntry<RecordingFiller>(dependencies, scheduler.supported,
                                                                   typeid(EndlessPuller), fundamentals::nullopt),
               std::out_of_range);
  EXPECT_TRUE(dependencies.root.empty());
  EXPECT_TRUE(dependencies.fallbacks.empty());

  const auto& rootEntries = scheduler.filler->dependencies().root;
  ASSERT_EQ(2u, rootEntries.size());
  EXPECT_EQ(std::type_index(typeid(PullerA)), rootEntries[0].second.puller);
  EXPECT_EQ(scheduler.pullerThreads().at(typeid(PullerA)).get(), rootEntries[0].second.queue);
  EXPECT_EQ(1u, scheduler.filler->dependencies().fallbacks.at(typeid(PullerA)).size());
}

TEST_F(RequestSchedulerTest, ASchedulerDestroyedWhileItsPullersWorkStopsThem) {
  Base::PullerThreads threads = letterThreads();
  threads.erase(typeid(PullerA));
  threads.insert(threadOf<EndlessPuller>("endless"));
  class EndlessScheduler : public Base {
  public:
    EndlessScheduler(http::AuthenticatedRequestSender& sender, PullerThreads threads)
        : Base("endless", sender, std::move(threads), [](const std::type_index&) { return true; }) {
      RecordingFiller::PullerDependencies dependencies;
      addPullerDependencyEntry<RecordingFiller>(dependencies, {{typeid(EndlessPuller), {"a"}}}, typeid(EndlessPuller),
                                                fundamentals::nullopt);
      filler = std::make_unique<RecordingFiller>(cacherThread(), std::move(dependencies));
      startThreads();
    }
    // No destructor of its own: the base stops and joins the threads (the puller never reports).
    std::unique_ptr<RecordingFiller> filler;
  };
  auto scheduler = std::make_unique<EndlessScheduler>(sender_, std::move(threads));
  auto pieces = collectionOf({{"a", "1"}});
  scheduler->filler->fill(pieces, scheduler->filler->dependencies().root);
  auto second = collectionOf({{"a", "2"}});
  scheduler->filler->fill(second, scheduler->filler->dependencies().root);
  std::this_thread::sleep_for(20ms);
  const auto destroying = std::chrono::steady_clock::now();
  scheduler.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - destroying, 2s);
}

}  // namespace
}  // namespace tavrel::data_pieces
