#pragma once
// Answers the pages' query-piece requests ("GetCached" from the query piece cache, "Fetch" from the
// backend): each request becomes one query piece, filled on one of three puller threads; what the
// backend delivered is written to the cache on the cacher thread; every finished piece, filled or
// not, waits in the pending queue until `sendPendingPieces` publishes it on the action bus.
//
//   QueryPiecesRequestScheduler scheduler(sender, onlineState, userId, clientLanguage, storeLocale);
//   publisher.publishAction<GetCachedQueryPiecesAction>(request);
//   scheduler.sendPendingPieces();    // owner thread of the bus, regularly: SendQueryPiecesAction
//
// The destructor stops and joins every thread before anything of the scheduler goes.

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "data_pieces/data_pieces_puller_environment.h"
#include "data_pieces/data_pieces_request_scheduler.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constrained_value.h"
#include "user_library/query_piece.h"

namespace tavrel::user_library {

namespace internals {

using QueryPiecesPullerListener = data_pieces::DataPiecesPullerListener<QueryPiecesCollection>;
using QueryPiecesPullerRequest = data_pieces::DataPiecesPullerRequest<QueryPiecesPullerListener>;
using QueryPiecesPuller = data_pieces::DataPiecesPuller<QueryPiecesPullerRequest>;

}  // namespace internals

class QueryPiecesPullerEnvironmentInterface : public data_pieces::DataPiecesPullerEnvironment {
public:
  virtual std::function<std::uint64_t()> userIdProvider() const = 0;
};

namespace internals {

class QueryPiecesPullerEnvironment : public QueryPiecesPullerEnvironmentInterface {
public:
  QueryPiecesPullerEnvironment(http::AuthenticatedRequestSender& sender, authentication::UserOnlineState& onlineState,
                               std::function<std::uint64_t()> userId,
                               data_pieces::ClientLanguageProvider clientLanguage,
                               data_pieces::StoreLocaleProvider storeLocale)
      : sender_(sender),
        onlineState_(onlineState),
        userId_(std::move(userId)),
        clientLanguage_(std::move(clientLanguage)),
        storeLocale_(std::move(storeLocale)) {}

  http::AuthenticatedRequestSender& sender() override { return sender_; }
  authentication::UserOnlineState& onlineState() override { return onlineState_; }
  data_pieces::ClientLanguageProvider clientLanguage() const override { return clientLanguage_; }
  data_pieces::StoreLocaleProvider storeLocaleProvider() const override { return storeLocale_; }
  std::function<std::uint64_t()> userIdProvider() const override { return userId_; }

private:
  http::AuthenticatedRequestSender& sender_;
  authentication::UserOnlineState& onlineState_;
  std::function<std::uint64_t()> userId_;
  data_pieces::ClientLanguageProvider clientLanguage_;
  data_pieces::StoreLocaleProvider storeLocale_;
};

// The backend's news, recently popular releases and scoreboards. No backend request is defined for
// them here: every piece is answered without a value, 401 for the user-bound ones without a user,
// 500 otherwise.
class BackendQueryPiecesPuller : public QueryPiecesPuller {
public:
  BackendQueryPiecesPuller(const fundamentals::AbortSignal& abort, QueryPiecesPullerEnvironmentInterface& environment)
      : abort_(abort), environment_(environment) {}
  void getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) override;

private:
  const fundamentals::AbortSignal& abort_;
  QueryPiecesPullerEnvironmentInterface& environment_;
};

// The same three kinds from the query piece cache: 200 with the stored date, else 404.
class CachedQueryPiecesPuller : public QueryPiecesPuller {
public:
  CachedQueryPiecesPuller(const fundamentals::AbortSignal& abort, sql_fundamentals::DatabaseSession& session,
                          QueryPiecesPullerEnvironmentInterface& environment)
      : abort_(abort), session_(session), environment_(environment) {}
  void getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) override;

private:
  const fundamentals::AbortSignal& abort_;
  sql_fundamentals::DatabaseSession& session_;
  QueryPiecesPullerEnvironmentInterface& environment_;
};

// The store locale: 200 with the environment's locale, else 500.
class LocalQueryPiecesPuller : public QueryPiecesPuller {
public:
  LocalQueryPiecesPuller(const fundamentals::AbortSignal& abort, QueryPiecesPullerEnvironmentInterface& environment)
      : abort_(abort), environment_(environment) {}
  void getDataFor(QueryPiecesCollection& pieces, QueryPiecesPullerListener& listener) override;

private:
  const fundamentals::AbortSignal& abort_;
  QueryPiecesPullerEnvironmentInterface& environment_;
};

bool isQueryPiecesPullerResultForCaching(const std::type_index& puller);

class QueryPiecesFiller : public QObject, public data_pieces::DataPiecesFiller<QueryPiecesPullerRequest> {
  Q_OBJECT

public:
  QueryPiecesFiller(CacherInput& cacherInput, PullerDependencies dependencies)
      : DataPiecesFiller(cacherInput, std::move(dependencies)) {}
  void onFailedToFillDataPieces(QueryPiecesCollection& pieces) override { emit failedToFillQueryPieces(pieces); }
  bool isDataPieceUnknown(const QueryPiece& piece) const override;

signals:
  void failedToFillQueryPieces(tavrel::user_library::internals::QueryPiecesCollection& pieces);
};

class QueryPiecesCacherInterface : public QObject, public data_pieces::DataPiecesCacher<QueryPiecesCollection> {
  Q_OBJECT

public:
  void onCachingSkipped(QueryPiecesCollection pieces) override { emit cachingSkipped(pieces); }
  void onCacheUpdated(QueryPiecesCollection pieces) override { emit cacheUpdated(pieces); }
  void onCacheUpToDate(QueryPiecesCollection pieces) override { emit cacheUpToDate(pieces); }

signals:
  void cacheUpdated(tavrel::user_library::internals::QueryPiecesCollection& pieces);
  void cacheUpToDate(tavrel::user_library::internals::QueryPiecesCollection& pieces);
  void cachingSkipped(tavrel::user_library::internals::QueryPiecesCollection& pieces);
};

// Writes what the backend puller delivered; a piece without value is logged and left uncached
// (still answered), the rest of its batch is cached as usual.
class QueryPiecesCacher : public QueryPiecesCacherInterface {
  Q_OBJECT

public:
  using CachePredicate = std::function<bool(const std::type_index&)>;
  QueryPiecesCacher(sql_fundamentals::DatabaseSession& session, CachePredicate shouldCache)
      : session_(session), shouldCache_(std::move(shouldCache)) {}

  void shutdown() override { abort_.signal(fundamentals::AbortReason::ClientShutdown); }
  data_pieces::CachedDataPieces<QueryPiecesCollection> cache(QueryPiecesCollection pieces) override;
  bool shouldCachePuller(const std::type_index& puller) override { return shouldCache_(puller); }

private:
  fundamentals::AbortSignal abort_;
  sql_fundamentals::DatabaseSession& session_;
  CachePredicate shouldCache_;
};

}  // namespace internals

class QueryPiecesRequestScheduler
    : public QObject,
      public data_pieces::DataPiecesRequestScheduler<internals::QueryPiecesPuller, internals::QueryPiecesCacher>,
      public communication::ActionVisitor,
      private communication::ActionMonitor,
      private communication::ActionPublisher {
  Q_OBJECT

public:
  // The sender and the online state must outlive the scheduler; empty providers are refused.
  QueryPiecesRequestScheduler(
      http::AuthenticatedRequestSender& sender, authentication::UserOnlineState& onlineState,
      std::function<std::uint64_t()> userId,
      fundamentals::constraints::NonNullValue<data_pieces::ClientLanguageProvider> clientLanguage,
      fundamentals::constraints::NonNullValue<data_pieces::StoreLocaleProvider> storeLocale);
  ~QueryPiecesRequestScheduler() override;

  void handleAction(const communication::Action& action) override;
  void visit(const FetchQueryPiecesAction& action) override;
  void visit(const GetCachedQueryPiecesAction& action) override;

  // Owner thread of the bus: one `SendQueryPiecesAction` per finished piece, in finishing order.
  void sendPendingPieces();

  // Any thread: every piece moves to the pending queue.
  void addQueryPiecesToPending(internals::QueryPiecesCollection& pieces);

private:
  PullerThreads createPullerThreads();
  internals::QueryPiecesFiller::PullerDependencies dependenciesOf(const std::type_index& first) const;

  internals::QueryPiecesPullerEnvironment environment_;
  internals::QueryPieceFactory factory_;
  std::unique_ptr<internals::QueryPiecesFiller> getCachedFiller_;
  std::unique_ptr<internals::QueryPiecesFiller> fetchFiller_;
  std::mutex pendingMutex_;
  std::deque<std::unique_ptr<internals::QueryPiece>> pending_;
};

}  // namespace tavrel::user_library
