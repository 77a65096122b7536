#pragma once
// The cacher thread of a request scheduler: every filled part of a request passes through it. It
// asks the cacher whether the reporting puller's results are stored, lets it store them, and
// hands the pieces on in three groups: caching skipped, cache updated, cache already up to date.
//
//   class TitlesCacher : public DataPiecesCacher<TitlesCollection> { ... };
//   TitlesCacher cacher(session, isCachedPuller);
//   DataPiecesCacherThread<DataPiecesCacherThreadInputElement<TitlesCollection>> thread(
//       "titles cacher thread", cacher);
//   thread.start();
//   thread.emplace({typeid(LibraryPuller), std::move(filled)});   // from a filler
//
// The cacher outlives its thread; the thread stops and joins its worker in its destructor.

#include <string>
#include <typeindex>
#include <utility>

#include "scheduling/queue_thread.h"

namespace tavrel::data_pieces {

template <typename Collection>
struct DataPiecesCacherThreadInputElement {
  using CollectionType = Collection;

  DataPiecesCacherThreadInputElement(const std::type_index& puller, Collection pieces)
      : puller(puller), pieces(std::move(pieces)) {}

  // The puller that filled the pieces.
  std::type_index puller;
  Collection pieces;
};

// What `cache` gives back, in the order the receivers are called.
template <typename Collection>
struct CachedDataPieces {
  Collection skipped;
  Collection updated;
  Collection upToDate;
};

template <typename Collection>
class DataPiecesCacher {
public:
  virtual ~DataPiecesCacher() = default;

  // Any thread: stops a `cache` in progress early.
  virtual void shutdown() = 0;
  virtual CachedDataPieces<Collection> cache(Collection pieces) = 0;
  virtual void onCachingSkipped(Collection pieces) = 0;
  virtual void onCacheUpdated(Collection pieces) = 0;
  virtual void onCacheUpToDate(Collection pieces) = 0;
  virtual bool shouldCachePuller(const std::type_index& puller) = 0;

  // Every call hands on all pieces: one skipped call, or one call of each kind in the order
  // skipped, updated, up to date (empty collections included). Leaves `pieces` empty.
  void cacheRequiredDataPieces(const std::type_index& puller, Collection& pieces) {
    if (!shouldCachePuller(puller)) {
      onCachingSkipped(std::move(pieces));
      return;
    }
    auto cached = cache(std::move(pieces));
    onCachingSkipped(std::move(cached.skipped));
    onCacheUpdated(std::move(cached.updated));
    onCacheUpToDate(std::move(cached.upToDate));
  }
};

template <typename Element>
class DataPiecesCacherThread : public scheduling::QueueThread<Element> {
public:
  using Collection = typename Element::CollectionType;

  DataPiecesCacherThread(std::string name, DataPiecesCacher<Collection>& cacher)
      : scheduling::QueueThread<Element>(std::move(name)), cacher_(&cacher) {}
  ~DataPiecesCacherThread() override {
    shutdown();
    this->join();
  }

  // The thread takes no further element, then the cacher ends a `cache` in progress.
  void shutdown() override {
    scheduling::QueueThread<Element>::shutdown();
    cacher_->shutdown();
  }

protected:
  void processOne(Element& element) override { cacher_->cacheRequiredDataPieces(element.puller, element.pieces); }

private:
  DataPiecesCacher<Collection>* cacher_;
};

}  // namespace tavrel::data_pieces
