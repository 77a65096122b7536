#pragma once
// The route of a request for pieces: a filler splits the pieces by the types each puller of its
// list supports and queues one request per puller thread; each puller reports back, filled pieces
// go to the scheduler's cacher thread, unfilled ones to the pullers registered as that puller's
// fallbacks, and pieces that nobody can fill to `onFailedToFillDataPieces`.
//
//   class TitlesScheduler : public DataPiecesRequestScheduler<TitlesPuller, TitlesCacher> {
//   public:
//     TitlesScheduler(http::AuthenticatedRequestSender& sender, PullerThreads threads)
//         : DataPiecesRequestScheduler("titles", sender, std::move(threads), isCachedPuller) {
//       TitlesFiller::PullerDependencies dependencies;
//       addPullerDependencyEntry<TitlesFiller>(dependencies, supportedTypes, typeid(LibraryPuller), nullopt);
//       addPullerDependencyEntry<TitlesFiller>(dependencies, supportedTypes, typeid(StorePuller),
//                                              std::type_index(typeid(LibraryPuller)));
//       filler_ = std::make_unique<TitlesFiller>(cacherThread(), std::move(dependencies));
//       startThreads();
//     }
//     ~TitlesScheduler() override { stopThreads(); }   // the pullers report to `filler_`
//     void request(TitlesCollection pieces) { filler_->fill(pieces, filler_->dependencies().root); }
//   };
//
// Fillers are called on every puller thread at once; they keep no state beyond their lists.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "data_pieces/data_pieces_cacher.h"
#include "data_pieces/data_pieces_puller.h"
#include "fundamentals/optional.h"
#include "product_storage/tavrel_db.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::data_pieces {

template <typename Request>
class DataPiecesFiller : public DataPiecesPullerListener<typename Request::Collection> {
public:
  using Collection = typename Request::Collection;
  using Piece = typename Collection::PieceType;
  using CacherInput = scheduling::QueueThread<DataPiecesCacherThreadInputElement<Collection>>;

  struct PullerIdAndQueue {
    std::type_index puller;
    // The puller thread, which takes its requests through `emplace`.
    scheduling::QueueThread<Request>* queue;
  };
  // The first entry that names a type takes every piece of that type.
  using Entries = std::vector<std::pair<std::set<std::string>, PullerIdAndQueue>>;
  struct PullerDependencies {
    Entries root;
    // Under a puller: where the pieces it hands back unfilled go next.
    std::map<std::type_index, Entries> fallbacks;
  };

  DataPiecesFiller(CacherInput& cacherInput, PullerDependencies dependencies)
      : dependencies_(std::move(dependencies)), cacherInput_(cacherInput) {}

  const PullerDependencies& dependencies() const { return dependencies_; }

  // Leaves `pieces` empty.
  void fill(Collection& pieces, const Entries& entries) {
    for (const auto& [types, puller] : entries) {
      auto part = pieces.extractTypes(types);
      if (!part.empty()) puller.queue->emplace(Request{this, std::move(part)});
    }
    if (!pieces.empty()) onFailedToFillDataPieces(pieces);
  }

  void onPiecesFilled(Collection& pieces, const std::type_index& puller) override {
    if (!pieces.empty()) cacherInput_.emplace({puller, std::move(pieces)});
  }

  void onPiecesNotFilled(Collection& pieces, const std::type_index& puller) override {
    if (pieces.empty()) return;
    if (const auto fallbacks = dependencies_.fallbacks.find(puller); fallbacks != dependencies_.fallbacks.end()) {
      fill(pieces, fallbacks->second);
    } else {
      onFailedToFillDataPieces(pieces);
    }
  }

  // Called on any puller thread, possibly several at once.
  virtual void onFailedToFillDataPieces(Collection& pieces) = 0;
  virtual bool isDataPieceUnknown(const Piece& piece) const = 0;

private:
  PullerDependencies dependencies_;
  CacherInput& cacherInput_;
};

template <typename Puller, typename Cacher>
class DataPiecesRequestScheduler {
public:
  using Request = typename Puller::RequestType;
  using Collection = typename Request::Collection;
  using PullerThread = DataPiecesPullerThread<Puller>;
  using PullerThreads = std::map<std::type_index, std::unique_ptr<PullerThread>>;
  using CacherThread = DataPiecesCacherThread<DataPiecesCacherThreadInputElement<Collection>>;
  using CachePredicate = std::function<bool(const std::type_index&)>;
  using SupportedTypes = std::map<std::type_index, std::set<std::string>>;

  // Opens the cacher's and the pullers' sessions on the product database; starts nothing.
  DataPiecesRequestScheduler(std::string name, http::AuthenticatedRequestSender& sender, PullerThreads pullerThreads,
                             CachePredicate cachePredicate)
      : name_(std::move(name)),
        pullerThreads_(std::move(pullerThreads)),
        sender_(sender),
        cacherConnection_("Cacher DB Session in " + name_ + " scheduler"),
        pullerConnection_("Puller DB session in " + name_ + " scheduler"),
        cacher_(cacherConnection_.session(), std::move(cachePredicate)),
        cacherThread_(name_ + " cacher thread", cacher_) {}
  DataPiecesRequestScheduler(const DataPiecesRequestScheduler&) = delete;
  DataPiecesRequestScheduler& operator=(const DataPiecesRequestScheduler&) = delete;
  virtual ~DataPiecesRequestScheduler() { stopThreads(); }

  // The puller threads in the order of their types, the cacher thread last.
  void startThreads() {
    for (auto& [type, thread] : pullerThreads_) thread->start();
    cacherThread_.start();
  }

  // Shuts every thread down and waits for it; queued work is dropped. A concrete scheduler calls
  // it first in its destructor when its threads report to members of its own.
  void stopThreads() {
    for (auto& [type, thread] : pullerThreads_) thread->shutdown();
    cacherThread_.shutdown();
    for (auto& [type, thread] : pullerThreads_) thread->join();
    cacherThread_.join();
  }

  // Appends the puller to the root list, or to the list of `fallbackOf`. A puller missing from
  // `supportedTypes` or from the scheduler's threads throws `std::out_of_range`.
  template <typename Filler>
  void addPullerDependencyEntry(typename Filler::PullerDependencies& dependencies, const SupportedTypes& supportedTypes,
                                const std::type_index& puller,
                                const fundamentals::Optional<std::type_index>& fallbackOf) const {
    const auto& types = supportedTypes.at(puller);
    auto* queue = static_cast<scheduling::QueueThread<Request>*>(pullerThreads_.at(puller).get());
    auto& entries = fallbackOf ? dependencies.fallbacks[*fallbackOf] : dependencies.root;
    entries.push_back({types, {puller, queue}});
  }

  const std::string& name() const { return name_; }
  http::AuthenticatedRequestSender& sender() const { return sender_; }
  Cacher& cacher() { return cacher_; }
  CacherThread& cacherThread() { return cacherThread_; }
  const PullerThreads& pullerThreads() const { return pullerThreads_; }
  sql_fundamentals::DatabaseSession& pullerSession() { return pullerConnection_.session(); }

private:
  std::string name_;
  PullerThreads pullerThreads_;
  http::AuthenticatedRequestSender& sender_;
  product_storage::tavrel_db::TavrelDb cacherConnection_;
  product_storage::tavrel_db::TavrelDb pullerConnection_;
  Cacher cacher_;
  CacherThread cacherThread_;
};

}  // namespace tavrel::data_pieces
