// How long the data-pieces machinery takes to route one large request, against the same number
// of elements handed through one queue between two threads; run with `ctest -L bench`.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data_pieces/data_pieces_request_scheduler.h"
#include "data_pieces/tests/data_pieces_test_support.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/concurrent_queue.h"
#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int rounds = 5;
constexpr int releases = 1000;
constexpr int typesPerRelease = 10;
constexpr std::size_t pieceCount = releases * typesPerRelease;

// Fills every piece, or only those of even product ids.
template <bool everyPiece>
class BenchmarkPuller : public GamePiecesPuller {
public:
  void getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) override {
    pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                        GamePiecesCollection::Visitor([](std::unique_ptr<GamePiece>& piece) {
                          if (everyPiece || std::stoi(piece->key.platformProductId()) % 2 == 0) {
                            piece->storeValue(std::make_unique<data_pieces::UniversalPieceValue>("{}"));
                          }
                        }));
    listener.onProcessingDone(pieces, typeid(*this));
  }
};
using HalfPuller = BenchmarkPuller<false>;
using FullPuller = BenchmarkPuller<true>;
class FallbackPuller : public FullPuller {};

// Counts what reaches the receivers and wakes the timer at the last piece.
class CountingCacher : public data_pieces::DataPiecesCacher<GamePiecesCollection> {
public:
  CountingCacher(sql_fundamentals::DatabaseSession&, std::function<bool(const std::type_index&)>) {}

  void shutdown() override {}
  data_pieces::CachedDataPieces<GamePiecesCollection> cache(GamePiecesCollection pieces) override {
    data_pieces::CachedDataPieces<GamePiecesCollection> result;
    result.upToDate = std::move(pieces);
    return result;
  }
  void onCachingSkipped(GamePiecesCollection pieces) override { count(pieces); }
  void onCacheUpdated(GamePiecesCollection pieces) override { count(pieces); }
  void onCacheUpToDate(GamePiecesCollection pieces) override { count(pieces); }
  bool shouldCachePuller(const std::type_index&) override { return true; }

  void waitForAll() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return received_ >= pieceCount; });
    received_ = 0;
  }

private:
  void count(const GamePiecesCollection& pieces) {
    std::lock_guard lock(mutex_);
    received_ += pieces.size();
    if (received_ >= pieceCount) done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::size_t received_ = 0;
};

class BenchmarkFiller : public data_pieces::DataPiecesFiller<GamePiecesPullerRequest> {
public:
  using DataPiecesFiller::DataPiecesFiller;
  void onFailedToFillDataPieces(GamePiecesCollection& pieces) override { failed += pieces.size(); }
  bool isDataPieceUnknown(const GamePiece&) const override { return false; }
  std::atomic<std::size_t> failed{0};
};

using SchedulerBase = data_pieces::DataPiecesRequestScheduler<GamePiecesPuller, CountingCacher>;

template <typename Puller>
std::pair<const std::type_index, std::unique_ptr<SchedulerBase::PullerThread>> benchmarkThread(const char* name) {
  return {typeid(Puller), std::make_unique<data_pieces::DataPiecesSimplePullerThread<GamePiecesPuller>>(
                              name, [](const fundamentals::AbortSignal&) { return std::make_unique<Puller>(); })};
}

std::set<std::string> typeNames(int from, int to) {
  std::set<std::string> names;
  for (int type = from; type < to; ++type) names.insert("type" + std::to_string(type));
  return names;
}

// Types 0-4 to the half puller, falling back to a full one; types 5-9 to another full puller.
class BenchmarkScheduler : public SchedulerBase {
public:
  explicit BenchmarkScheduler(http::AuthenticatedRequestSender& sender)
      : SchedulerBase("benchmark pieces", sender, threads(), {}) {
    const SupportedTypes supported = {{typeid(HalfPuller), typeNames(0, 5)},
                                      {typeid(FullPuller), typeNames(5, 10)},
                                      {typeid(FallbackPuller), typeNames(0, 5)}};
    BenchmarkFiller::PullerDependencies dependencies;
    addPullerDependencyEntry<BenchmarkFiller>(dependencies, supported, typeid(HalfPuller), fundamentals::nullopt);
    addPullerDependencyEntry<BenchmarkFiller>(dependencies, supported, typeid(FullPuller), fundamentals::nullopt);
    addPullerDependencyEntry<BenchmarkFiller>(dependencies, supported, typeid(FallbackPuller),
                                              std::type_index(typeid(HalfPuller)));
    filler = std::make_unique<BenchmarkFiller>(cacherThread(), std::move(dependencies));
    startThreads();
  }
  ~BenchmarkScheduler() override { stopThreads(); }

  std::unique_ptr<BenchmarkFiller> filler;

private:
  static PullerThreads threads() {
    PullerThreads threads;
    threads.insert(benchmarkThread<HalfPuller>("half"));
    threads.insert(benchmarkThread<FullPuller>("full"));
    threads.insert(benchmarkThread<FallbackPuller>("fallback"));
    return threads;
  }
};

GamePiecesCollection largeRequest() {
  std::vector<std::pair<std::string, std::string>> pieces;
  for (int release = 0; release < releases; ++release) {
    for (int type = 0; type < typesPerRelease; ++type) {
      pieces.emplace_back("type" + std::to_string(type), "zarn_" + std::to_string(1000 + release));
    }
  }
  return testing_support::gamePieces(pieces);
}

Milliseconds median(std::vector<Milliseconds> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

Milliseconds routedThroughPullers() {
  std::vector<Milliseconds> times;
  data_pieces::testing_support::QuietRequestSender sender;
  BenchmarkScheduler scheduler(sender);
  for (int round = 0; round < rounds; ++round) {
    auto pieces = largeRequest();
    const auto start = std::chrono::steady_clock::now();
    scheduler.filler->fill(pieces, scheduler.filler->dependencies().root);
    scheduler.cacher().waitForAll();
    times.push_back(std::chrono::steady_clock::now() - start);
  }
  EXPECT_EQ(0u, scheduler.filler->failed.load());
  return median(times);
}

Milliseconds passedThroughOneQueue() {
  std::vector<Milliseconds> times;
  for (int round = 0; round < rounds; ++round) {
    auto pieces = largeRequest();
    std::vector<std::unique_ptr<GamePiece>> elements;
    pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                        GamePiecesCollection::Visitor(
                            [&](std::unique_ptr<GamePiece>& piece) { elements.push_back(std::move(piece)); }));
    fundamentals::ConcurrentQueue<std::unique_ptr<GamePiece>> queue;
    const auto start = std::chrono::steady_clock::now();
    std::thread consumer([&] {
      std::size_t received = 0;
      while (received < pieceCount) {
        if (queue.tryPop(std::chrono::milliseconds(100))) ++received;
      }
    });
    for (auto& element : elements) queue.emplace(std::move(element));
    consumer.join();
    times.push_back(std::chrono::steady_clock::now() - start);
  }
  return median(times);
}

TEST(PiecesRoutingBenchmark, TenThousandPiecesThroughThreePullersAgainstOneQueue) {
  product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  const auto routed = routedThroughPullers();
  const auto queued = passedThroughOneQueue();
  std::cout << "Routing " << pieceCount << " pieces (" << releases << " releases x " << typesPerRelease
            << " types) over three pullers with one fallback level and a no-op cacher: median " << routed.count()
            << " ms over " << rounds << " rounds\n"
            << "Passing " << pieceCount << " elements through one ConcurrentQueue between two threads: median "
            << queued.count() << " ms\n"
            << "Ratio: " << routed.count() / queued.count() << "\n";
}

}  // namespace
}  // namespace tavrel::user_library::internals
