#pragma once
// Stores in the product database what the game-piece pullers deliver, and sorts every delivered
// piece into one of three outcomes: caching skipped, cache updated (the stored value changed) or
// already up to date. The outcomes leave as Qt signals; the request scheduler connects them
// directly, so its slots run on the cacher thread.
//
//   GamePiecesCacher cacher(session, isPullerResultForCaching);
//   cacher.setPullerEnvironment(environment);
//   QObject::connect(&cacher, &GamePiecesCacher::cacheUpdated, ..., Qt::DirectConnection);
//   auto [skipped, updated, upToDate] = cacher.cache(std::move(filled));
//
// A piece older (by data id) than the last piece of its identity that updated the cache is not
// stored; a piece whose storing fails, or that arrives without a value, is logged and counts as
// up to date, and the rest of its collection is cached as usual.

#include <QObject>

#include <cstdint>
#include <functional>
#include <typeindex>
#include <unordered_map>

#include "data_pieces/data_pieces_cacher.h"
#include "fundamentals/abort_signal.h"
#include "user_library/game_piece.h"
#include "user_library/game_pieces_collection.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library {
class PullerEnvironmentInterface;
}

namespace tavrel::user_library::internals {

// The pullers whose results are cached.
bool isPullerResultForCaching(const std::type_index& puller);
// The pullers whose results are handed on uncached.
bool isPullerResultNotForCaching(const std::type_index& puller);
// Whether one of the two lists names the puller.
bool isPullerKnownToCacher(const std::type_index& puller);

class GamePiecesCacherInterface : public QObject, public data_pieces::DataPiecesCacher<GamePiecesCollection> {
  Q_OBJECT

public:
  void onCachingSkipped(GamePiecesCollection pieces) override { emit cachingSkipped(pieces); }
  void onCacheUpdated(GamePiecesCollection pieces) override { emit cacheUpdated(pieces); }
  void onCacheUpToDate(GamePiecesCollection pieces) override { emit cacheUpToDate(pieces); }

signals:
  void cachingSkipped(tavrel::user_library::internals::GamePiecesCollection& pieces);
  void cacheUpdated(tavrel::user_library::internals::GamePiecesCollection& pieces);
  void cacheUpToDate(tavrel::user_library::internals::GamePiecesCollection& pieces);
};

class GamePiecesCacher : public GamePiecesCacherInterface {
  Q_OBJECT

public:
  using CachePredicate = std::function<bool(const std::type_index&)>;

  // Uses `session` on the cacher thread only.
  GamePiecesCacher(sql_fundamentals::DatabaseSession& session, CachePredicate shouldCache);

  // Before the first piece arrives; the environment must outlive the cacher.
  void setPullerEnvironment(PullerEnvironmentInterface& environment);

  // Any thread; every later `cache` hands its pieces back as up to date.
  void shutdown() override;
  data_pieces::CachedDataPieces<GamePiecesCollection> cache(GamePiecesCollection pieces) override;
  // An empty predicate throws `std::bad_function_call`.
  bool shouldCachePuller(const std::type_index& puller) override;

private:
  class PiecesVisitor;

  void cachePiece(PiecesVisitor& visitor, GamePiece& piece);

  PullerEnvironmentInterface* environment_ = nullptr;
  fundamentals::AbortSignal abort_;
  sql_fundamentals::DatabaseSession& session_;
  CachePredicate shouldCache_;
  std::unordered_map<GamePieceFullId, std::uint64_t> latestCachedDataIds_;
};

}  // namespace tavrel::user_library::internals
