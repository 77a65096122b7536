#pragma once
// Pullers fill pieces from one source each, on a thread of their own.
//
// A filler pushes a `DataPiecesPullerRequest` (its listener and the pieces) onto a puller
// thread; the thread hands each request to its puller's `pull` and, after every batch (or every
// 100 ms without work), calls the puller's batch step `processData`. Whatever path it takes, the
// puller reports each request it accepted once, through `onProcessingDone` of the request's
// listener, which passes filled pieces on as filled and the rest as not filled.
//
//   class TitlesPuller : public DataPiecesPuller<TitlesRequest> {
//     void getDataFor(TitlesCollection& pieces, TitlesListener& listener) override {
//       pieces.foreachPiece(abort_, [&](auto& piece) { fill(*piece); });
//       listener.onProcessingDone(pieces, typeid(*this));
//     }
//   };
//   DataPiecesSimplePullerThread<TitlesPuller> thread(
//       "titles", [](const AbortSignal& abort) { return std::make_unique<TitlesPuller>(abort); });
//   thread.start();
//   thread.emplace(TitlesRequest{&filler, std::move(pieces)});
//
// A puller thread stops and joins its worker in its destructor; requests still queued then are
// destroyed unprocessed.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "fundamentals/abort_signal.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/queue_thread.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::data_pieces {

namespace internals {
void recordPullerPullTime(const std::string& threadName, std::chrono::steady_clock::duration elapsed,
                          std::size_t piecesCount);
void recordPullerProcessDataTime(const std::string& threadName, std::chrono::steady_clock::duration elapsed);
void logRequestWithoutPuller(const std::string& threadName, std::size_t piecesCount);
}  // namespace internals

template <typename Collection>
class DataPiecesPullerListener {
public:
  using CollectionType = Collection;

  virtual ~DataPiecesPullerListener() = default;
  virtual void onPiecesFilled(Collection& pieces, const std::type_index& puller) = 0;
  virtual void onPiecesNotFilled(Collection& pieces, const std::type_index& puller) = 0;

  // Called by the reporting puller on its thread, once per request.
  virtual void onProcessingDone(Collection& pieces, const std::type_index& puller) {
    auto filled = pieces.extractFilled();
    if (!filled.empty()) onPiecesFilled(filled, puller);
    if (!pieces.empty()) onPiecesNotFilled(pieces, puller);
  }
};

template <typename Listener>
struct DataPiecesPullerRequest {
  using ListenerType = Listener;
  using Collection = typename Listener::CollectionType;

  // Never null; outlives the request.
  Listener* listener;
  Collection pieces;
};

template <typename Request>
class DataPiecesPuller {
public:
  using RequestType = Request;
  using Listener = typename Request::ListenerType;
  using Collection = typename Request::Collection;

  virtual ~DataPiecesPuller() = default;

  virtual void pull(Request& request) { getDataFor(request.pieces, *request.listener); }
  // The batch step, after every batch and every empty wait of the puller thread.
  virtual void processData() {}
  virtual void getDataFor(Collection& pieces, Listener& listener) = 0;
};

template <typename Puller>
class DataPiecesPullerThread : public scheduling::QueueThread<typename Puller::RequestType> {
public:
  using Request = typename Puller::RequestType;

  explicit DataPiecesPullerThread(std::string name) : scheduling::QueueThread<Request>(std::move(name)) {}
  ~DataPiecesPullerThread() override { stop(); }

  // Also aborts the puller's work in progress.
  void shutdown() override {
    scheduling::QueueThread<Request>::shutdown();
    pullerAbort_.signal(fundamentals::AbortReason::ClientShutdown);
  }

protected:
  virtual std::unique_ptr<Puller> createPuller(const fundamentals::AbortSignal& abort) = 0;

  // For destructors of derived threads: their members go before this part's.
  void stop() {
    shutdown();
    this->join();
  }

  void init() override {
    puller_.reset();
    puller_ = createPuller(pullerAbort_);
  }

  // Without a puller (its creation failed) the pieces go back to the listener unfilled.
  void processOne(Request& request) override {
    const auto piecesCount = request.pieces.size();
    if (!puller_) {
      internals::logRequestWithoutPuller(this->name(), piecesCount);
      if (!request.pieces.empty()) request.listener->onPiecesNotFilled(request.pieces, typeid(Puller));
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    puller_->pull(request);
    internals::recordPullerPullTime(this->name(), std::chrono::steady_clock::now() - start, piecesCount);
  }

  void processData() override {
    if (!puller_) return;
    const auto start = std::chrono::steady_clock::now();
    puller_->processData();
    internals::recordPullerProcessDataTime(this->name(), std::chrono::steady_clock::now() - start);
  }

private:
  // Given to the puller; `QueueThread` keeps its own signal to itself.
  fundamentals::AbortSignal pullerAbort_;
  std::unique_ptr<Puller> puller_;
};

template <typename Puller>
class DataPiecesSimplePullerThread : public DataPiecesPullerThread<Puller> {
public:
  using Factory = std::function<std::unique_ptr<Puller>(const fundamentals::AbortSignal&)>;

  DataPiecesSimplePullerThread(std::string name, Factory factory)
      : DataPiecesPullerThread<Puller>(std::move(name)), factory_(std::move(factory)) {}
  ~DataPiecesSimplePullerThread() override { this->stop(); }

protected:
  // An empty factory throws `std::bad_function_call`.
  std::unique_ptr<Puller> createPuller(const fundamentals::AbortSignal& abort) override { return factory_(abort); }

private:
  Factory factory_;
};

// Keeps a session of its own on the product database, without a transaction, for its puller.
template <typename Puller>
class DataPiecesDbAccessingPullerThread : public DataPiecesPullerThread<Puller> {
public:
  using Factory =
      std::function<std::unique_ptr<Puller>(sql_fundamentals::DatabaseSession&, const fundamentals::AbortSignal&)>;

  DataPiecesDbAccessingPullerThread(std::string name, Factory factory)
      : DataPiecesPullerThread<Puller>(std::move(name)),
        connection_(this->name() + " db connection"),
        factory_(std::move(factory)) {
    connection_.release();
  }
  ~DataPiecesDbAccessingPullerThread() override { this->stop(); }

  sql_fundamentals::DatabaseSession& session() { return connection_.session(); }

protected:
  std::unique_ptr<Puller> createPuller(const fundamentals::AbortSignal& abort) override {
    return factory_(connection_.session(), abort);
  }

private:
  product_storage::tavrel_db::TavrelDb connection_;
  Factory factory_;
};

}  // namespace tavrel::data_pieces
