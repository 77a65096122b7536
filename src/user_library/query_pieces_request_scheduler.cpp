#include "user_library/query_pieces_request_scheduler.h"

#include <chrono>
#include <exception>
#include <set>
#include <unordered_set>
#include <utility>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "user_library/query_piece_storage.h"
#include "user_library/query_pieces_actions.h"
#include "website_data/store_locale.h"

namespace tavrel::user_library {

using internals::QueryPiece;
using internals::QueryPieceResponseStatus;
using internals::QueryPiecesCollection;
using service_library::Logger;

namespace internals {

namespace {

const std::map<std::type_index, std::set<std::string>>& supportedQueryPiecesByPullerType() {
  static const std::map<std::type_index, std::set<std::string>> supportedPieces = {
      {typeid(CachedQueryPiecesPuller), {newsQueryPieceName, recentlyPopularQueryPieceName, scoreboardQueryPieceName}},
      {typeid(BackendQueryPiecesPuller), {newsQueryPieceName, recentlyPopularQueryPieceName, scoreboardQueryPieceName}},
      {typeid(LocalQueryPiecesPuller), {storeLocaleQueryPieceName}},
  };
  return supportedPieces;
}

fundamentals::chrono_algorithms::EpochTimePoint nowInSeconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

template <typename Work>
void eachQueryPiece(QueryPiecesCollection& pieces, const fundamentals::AbortSignal& abort, Work&& work) {
  pieces.foreachPiece(abort, QueryPiecesCollection::Visitor([&](std::unique_ptr<QueryPiece>& piece) { work(*piece); }));
}

}  // namespace

void BackendQueryPiecesPuller::getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) {
  const auto userIdOf = environment_.userIdProvider();
  const std::uint64_t userId = userIdOf ? userIdOf() : 0;
  eachQueryPiece(pieces, abort_, [userId](QueryPiece& piece) {
    piece.setResponseDate(nowInSeconds());
    const bool userBound = piece.identifier() != newsQueryPieceName;
    piece.setResponseStatus(userBound && userId == 0 ? QueryPieceResponseStatus::Unauthorized
                                                     : QueryPieceResponseStatus::InternalError);
  });
  listener.onProcessingDone(pieces, typeid(*this));
}

void CachedQueryPiecesPuller::getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) {
  const auto userIdOf = environment_.userIdProvider();
  const std::uint64_t userId = userIdOf ? userIdOf() : 0;
  eachQueryPiece(pieces, abort_, [this, userId](QueryPiece& piece) {
    try {
      if (auto* user = dynamic_cast<UserQueryPiece*>(&piece)) {
        if (user->userId() == 0) user->setUserId(userId);
        fillQueryPieceFromDb(session_, *user);
      } else {
        fillQueryPieceFromDb(session_, piece);
      }
    } catch (const std::exception& error) {
      Logger::Warning("Cached query piece '{}' not read: {}", piece.identifier(), error.what());
    }
    if (piece.hasValue()) {
      piece.setResponseStatus(QueryPieceResponseStatus::Ok);
    } else {
      piece.setResponseStatus(QueryPieceResponseStatus::NotFound);
      piece.setResponseDate(nowInSeconds());
    }
  });
  listener.onProcessingDone(pieces, typeid(*this));
}

void LocalQueryPiecesPuller::getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) {
  const auto locale = environment_.storeLocaleProvider();
  eachQueryPiece(pieces, abort_, [&locale](QueryPiece& piece) {
    piece.setResponseDate(nowInSeconds());
    auto* storeLocale = dynamic_cast<StoreLocaleQueryPiece*>(&piece);
    const auto value = locale ? locale() : fundamentals::nullopt;
    if (storeLocale && value) {
      storeLocale->setValue(*value);
      piece.setResponseStatus(QueryPieceResponseStatus::Ok);
    } else {
      piece.setResponseStatus(QueryPieceResponseStatus::InternalError);
    }
  });
  listener.onProcessingDone(pieces, typeid(*this));
}

bool isQueryPiecesPullerResultForCaching(const std::type_index& puller) {
  static const std::unordered_set<std::type_index> pullersToCache = {typeid(BackendQueryPiecesPuller)};
  return pullersToCache.contains(puller);
}

bool QueryPiecesFiller::isDataPieceUnknown(const QueryPiece& piece) const {
  return dynamic_cast<const UnknownQueryPiece*>(&piece) != nullptr;
}

data_pieces::CachedDataPieces<QueryPiecesCollection> QueryPiecesCacher::cache(QueryPiecesCollection pieces) {
  std::unordered_set<const QueryPiece*> updated;
  std::unordered_set<const QueryPiece*> skipped;
  {
    const sql_fundamentals::DatabaseSessionLockGuard lock("QueryPiecesCacher session unlock", session_);
    eachQueryPiece(pieces, abort_, [&](QueryPiece& piece) {
      if (!piece.hasValue()) {
        // Left uncached; the page is still answered with it.
        Logger::Error("Requested caching of empty query piece of type '{}'.", piece.identifier());
        return;
      }
      try {
        if (dynamic_cast<StoreLocaleQueryPiece*>(&piece) || dynamic_cast<UnknownQueryPiece*>(&piece)) {
          skipped.insert(&piece);
        } else if (const auto* user = dynamic_cast<const UserQueryPiece*>(&piece)) {
          if (storeQueryPieceInDb(session_, *user)) updated.insert(&piece);
        } else if (storeQueryPieceInDb(session_, piece)) {
          updated.insert(&piece);
        }
      } catch (const std::exception& error) {
        Logger::Warning("There was an exception while caching {} query piece. Error: {}", piece.identifier(),
                        error.what());
      }
    });
  }
  auto skippedPieces =
      pieces.extract([&](const std::unique_ptr<QueryPiece>& piece) { return skipped.contains(piece.get()); });
  auto updatedPieces =
      pieces.extract([&](const std::unique_ptr<QueryPiece>& piece) { return updated.contains(piece.get()); });
  return {std::move(skippedPieces), std::move(updatedPieces), std::move(pieces)};
}

}  // namespace internals

QueryPiecesRequestScheduler::QueryPiecesRequestScheduler(
    http::AuthenticatedRequestSender& sender, authentication::UserOnlineState& onlineState,
    std::function<std::uint64_t()> userId,
    fundamentals::constraints::NonNullValue<data_pieces::ClientLanguageProvider> clientLanguage,
    fundamentals::constraints::NonNullValue<data_pieces::StoreLocaleProvider> storeLocale)
    : DataPiecesRequestScheduler("query pieces", sender, createPullerThreads(),
                                 internals::isQueryPiecesPullerResultForCaching),
      environment_(sender, onlineState, std::move(userId), std::move(clientLanguage).release(),
                   std::move(storeLocale).release()),
      getCachedFiller_(std::make_unique<internals::QueryPiecesFiller>(
          cacherThread(), dependenciesOf(typeid(internals::CachedQueryPiecesPuller)))),
      fetchFiller_(std::make_unique<internals::QueryPiecesFiller>(
          cacherThread(), dependenciesOf(typeid(internals::BackendQueryPiecesPuller)))) {
  const auto toPending = [this](QueryPiecesCollection& pieces) { addQueryPiecesToPending(pieces); };
  QObject::connect(&cacher(), &internals::QueryPiecesCacher::cachingSkipped, this, toPending, Qt::DirectConnection);
  QObject::connect(&cacher(), &internals::QueryPiecesCacher::cacheUpToDate, this, toPending, Qt::DirectConnection);
  QObject::connect(&cacher(), &internals::QueryPiecesCacher::cacheUpdated, this, toPending, Qt::DirectConnection);
  QObject::connect(getCachedFiller_.get(), &internals::QueryPiecesFiller::failedToFillQueryPieces, this, toPending,
                   Qt::DirectConnection);
  QObject::connect(fetchFiller_.get(), &internals::QueryPiecesFiller::failedToFillQueryPieces, this, toPending,
                   Qt::DirectConnection);
  startThreads();
}

QueryPiecesRequestScheduler::~QueryPiecesRequestScheduler() {
  // The pullers report to the fillers and the cacher to the pending queue: no thread may outlive them.
  stopThreads();
}

QueryPiecesRequestScheduler::PullerThreads QueryPiecesRequestScheduler::createPullerThreads() {
  using SimpleThread = data_pieces::DataPiecesSimplePullerThread<internals::QueryPiecesPuller>;
  using DbThread = data_pieces::DataPiecesDbAccessingPullerThread<internals::QueryPiecesPuller>;
  PullerThreads threads;
  threads.emplace(
      typeid(internals::BackendQueryPiecesPuller),
      std::make_unique<SimpleThread>("BackendQueryPiecesPuller thread", [this](const fundamentals::AbortSignal& abort) {
        return std::make_unique<internals::BackendQueryPiecesPuller>(abort, environment_);
      }));
  threads.emplace(
      typeid(internals::CachedQueryPiecesPuller),
      std::make_unique<DbThread>("CachedQueryPiecesPuller thread", [this](sql_fundamentals::DatabaseSession& session,
                                                                          const fundamentals::AbortSignal& abort) {
        return std::make_unique<internals::CachedQueryPiecesPuller>(abort, session, environment_);
      }));
  threads.emplace(
      typeid(internals::LocalQueryPiecesPuller),
      std::make_unique<SimpleThread>("LocalQueryPiecesPuller thread", [this](const fundamentals::AbortSignal& abort) {
        return std::make_unique<internals::LocalQueryPiecesPuller>(abort, environment_);
      }));
  return threads;
}

internals::QueryPiecesFiller::PullerDependencies QueryPiecesRequestScheduler::dependenciesOf(
    const std::type_index& first) const {
  internals::QueryPiecesFiller::PullerDependencies dependencies;
  for (const auto& puller : {first, std::type_index(typeid(internals::LocalQueryPiecesPuller))}) {
    addPullerDependencyEntry<internals::QueryPiecesFiller>(dependencies, internals::supportedQueryPiecesByPullerType(),
                                                           puller, fundamentals::nullopt);
  }
  return dependencies;
}

void QueryPiecesRequestScheduler::handleAction(const communication::Action& action) { action.execute(*this); }

void QueryPiecesRequestScheduler::visit(const GetCachedQueryPiecesAction& action) {
  auto pieces = factory_.createEmpty(action.request());
  getCachedFiller_->fill(pieces, getCachedFiller_->dependencies().root);
}

void QueryPiecesRequestScheduler::visit(const FetchQueryPiecesAction& action) {
  auto pieces = factory_.createEmpty(action.request());
  fetchFiller_->fill(pieces, fetchFiller_->dependencies().root);
}

void QueryPiecesRequestScheduler::addQueryPiecesToPending(QueryPiecesCollection& pieces) {
  std::lock_guard lock(pendingMutex_);
  pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                      QueryPiecesCollection::Visitor(
                          [this](std::unique_ptr<QueryPiece>& piece) { pending_.push_back(std::move(piece)); }));
  pieces = QueryPiecesCollection();
}

void QueryPiecesRequestScheduler::sendPendingPieces() {
  while (true) {
    std::unique_ptr<QueryPiece> piece;
    {
      std::lock_guard lock(pendingMutex_);
      if (pending_.empty()) return;
      piece = std::move(pending_.front());
      pending_.pop_front();
    }
    publishAction<SendQueryPiecesAction>(std::move(piece));
  }
}

}  // namespace tavrel::user_library
