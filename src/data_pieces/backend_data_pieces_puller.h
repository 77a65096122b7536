#pragma once
// The base of pullers that fill pieces from a backend service over the authenticated HTTP stack.
//
// `pull` only queues a request. The batch step `processData` (on the puller thread) first hands
// the answers that arrived to `parseResponse`, then sends one HTTP request per key of the waiting
// requests, front-end queries first, keeping at most five in flight. Answers come back on HTTP
// threads through a response queue and are parsed on the puller thread.
//
//   class ReviewsPuller : public BackendDataPiecesPuller<GamePiecesRequest, PullerEnvironment> {
//     http::HttpRequest createRequest(GamePiecesCollection& pieces) override { ... }
//     bool parseResponse(ResponseWithRequestDetails& details) override {
//       fill(details.pieces, details.response->body);
//       return true;                                // finished: the pieces go back
//     }
//     bool shouldSynthesizeDataPieces() const override { return false; }
//     void synthesizeDataPieces(GamePiecesCollection&) override {}
//   };
//
// A request whose answer `parseResponse` refuses (returns false) is sent again, at most
// `maxResendsOfRefusedResponse` times; then its pieces go back to the listener as they are.

#include <cstdint>
#include <exception>
#include <memory>
#include <queue>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "data_pieces/data_piece.h"
#include "data_pieces/data_pieces_puller.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/container_algorithms.h"
#include "fundamentals/optional.h"
#include "http/request_sender.h"
#include "scheduling/concurrent_queue.h"

namespace tavrel::data_pieces {

inline constexpr std::uint8_t maxBackendRequestsInFlight = 5;
inline constexpr std::uint32_t maxResendsOfRefusedResponse = 3;

namespace internals {

void logEmptyPullRequest();
void logSkippedPull(const std::string& puller, const std::string& key, bool offline);
void logPullerOffline(const std::string& puller, bool firstTime);
void logPullerOnlineAgain(const std::string& puller);
void logPullAborted(const std::string& puller, const std::string& key);
void logPulling(const std::string& puller, const std::string& key);
void logParseFailure(const std::string& puller, const std::string& key, const std::exception& error, bool traced);
void logResendsExhausted(const std::string& puller, const std::string& key, std::uint32_t resends);

// One finished HTTP request of a backend puller.
template <typename Collection>
struct ResponseWithRequestDetails {
  typename Collection::Key key;
  Collection pieces;
  DataPiecesPullerListener<Collection>& listener;
  // Empty when the request ended without an answer.
  fundamentals::Optional<http::HttpResponse> response;
  // How often the request was sent again after `parseResponse` refused an answer.
  std::uint32_t resends = 0;
};

// Owns the pieces of one HTTP request until the stack answers; then hands them, with the answer,
// to the puller's response queue. Called on HTTP threads.
template <typename Request, typename Environment>
class CollectingListener : public http::ResponseListener {
public:
  using Collection = typename Request::Collection;
  using Details = ResponseWithRequestDetails<Collection>;
  using ResponseQueue = fundamentals::ConcurrentQueue<Details>;

  CollectingListener(const typename Collection::Key& key, std::string pullerName, Collection&& pieces,
                     DataPiecesPullerListener<Collection>& listener, const std::shared_ptr<ResponseQueue>& responses,
                     std::uint32_t resends = 0)
      : key_(key),
        pullerName_(std::move(pullerName)),
        pieces_(std::move(pieces)),
        listener_(listener),
        responses_(responses),
        resends_(resends) {}

  void onResponse(const http::HttpRequest&, const http::HttpResponse& response) override {
    responses_->emplace(Details{key_, std::move(pieces_), listener_, response, resends_});
  }

  void onError(const http::HttpRequest&, const ErrorType&,
               const fundamentals::Optional<http::HttpResponse>& response) override {
    responses_->emplace(Details{key_, std::move(pieces_), listener_, response, resends_});
  }

private:
  typename Collection::Key key_;
  std::string pullerName_;
  Collection pieces_;
  DataPiecesPullerListener<Collection>& listener_;
  std::shared_ptr<ResponseQueue> responses_;
  std::uint32_t resends_;
};

}  // namespace internals

template <typename Request, typename Environment>
class BackendDataPiecesPuller : public DataPiecesPuller<Request> {
public:
  using Collection = typename Request::Collection;
  using Key = typename Collection::Key;
  using Listener = DataPiecesPullerListener<Collection>;
  using ResponseWithRequestDetails = internals::ResponseWithRequestDetails<Collection>;

  // A waiting request and how often it was sent again after a refused answer.
  struct PendingRequest {
    Request request;
    std::uint32_t resends = 0;
  };

  // Whether `a` leaves after `b`: the smaller source of the first piece leaves first, and a
  // request without pieces last.
  struct PullerRequestPrioritizer {
    bool operator()(const PendingRequest& a, const PendingRequest& b) const {
      if (!a.request.pieces.empty() && !b.request.pieces.empty()) {
        return firstSource(a.request.pieces) > firstSource(b.request.pieces);
      }
      return b.request.pieces.empty();
    }
  };

  BackendDataPiecesPuller(std::string name, const fundamentals::AbortSignal& abort, Environment& environment)
      : abort_(abort),
        name_(std::move(name)),
        responses_(std::make_shared<fundamentals::ConcurrentQueue<ResponseWithRequestDetails>>()),
        environment_(environment) {}

  void pull(Request& request) override {
    if (request.pieces.empty()) {
      internals::logEmptyPullRequest();
      return;
    }
    pending_.push(PendingRequest{std::move(request), 0});
  }

  void processData() override {
    processResponses();
    if (inFlight_ >= maxBackendRequestsInFlight) return;
    while (!pending_.empty()) {
      auto pending = fundamentals::container_algorithms::queuePop(pending_);
      if (!sendKeysOf(pending)) return;
    }
  }

  void getDataFor(Collection&, Listener&) override {}

  virtual bool anythingToProcess() const { return !pending_.empty() || !responses_->empty() || inFlight_ != 0; }

  virtual std::type_index respondingPuller() const { return typeid(*this); }

  const std::string& name() const { return name_; }

protected:
  // Sends through the environment's authenticated sender.
  virtual void sendRequestImpl(http::HttpRequest& request, std::shared_ptr<http::ResponseListener> listener, const Key&,
                               DataPieceQuerySource) {
    environment_.sender().sendRequest(request, std::move(listener));
  }
  virtual bool shouldSynthesizeDataPieces() const = 0;
  virtual void synthesizeDataPieces(Collection& pieces) = 0;
  // One request for all the given pieces, which share one key.
  virtual http::HttpRequest createRequest(Collection& pieces) = 0;
  // Fills the pieces from the answer; false sends the request again later.
  virtual bool parseResponse(ResponseWithRequestDetails& details) = 0;
  virtual void onNoResponse(ResponseWithRequestDetails&, Collection&) {}
  // False skips the key without a request.
  virtual bool hasDataFor(const Key&) const { return true; }

  Environment& environment() { return environment_; }

private:
  static DataPieceQuerySource firstSource(const Collection& pieces) {
    return pieces.pieces().begin()->second.begin()->second->source;
  }

  // False when the in-flight limit was reached; what is left of the request waits again.
  bool sendKeysOf(PendingRequest& pending) {
    auto& pieces = pending.request.pieces;
    while (!pieces.empty()) {
      if (inFlight_ >= maxBackendRequestsInFlight) {
        pending_.push(std::move(pending));
        return false;
      }
      const Key key = pieces.pieces().begin()->second.begin()->first;
      auto ofKey = typename Collection::DataPiecesOfKeyProcessor(key, pieces).extract();
      const bool offline = environment_.onlineState().isOffline();
      if (shouldSynthesizeDataPieces()) synthesizeDataPieces(ofKey);
      if (hasDataFor(key) && !offline) {
        send(key, std::move(ofKey), *pending.request.listener, pending.resends);
      } else {
        internals::logSkippedPull(name_, fmt::format("{}", key), offline);
        pending.request.listener->onProcessingDone(ofKey, respondingPuller());
      }
    }
    return true;
  }

  void send(const Key& key, Collection pieces, Listener& listener, std::uint32_t resends) {
    if (environment_.onlineState().isOffline()) {
      internals::logPullerOffline(name_, !offlineReported_);
      offlineReported_ = true;
      listener.onProcessingDone(pieces, respondingPuller());
      return;
    }
    if (offlineReported_) {
      offlineReported_ = false;
      internals::logPullerOnlineAgain(name_);
    }
    const auto keyText = fmt::format("{}", key);
    if (abort_) {
      internals::logPullAborted(name_, keyText);
      return;
    }
    const auto source = firstSource(pieces);
    auto request = createRequest(pieces);
    auto collecting = std::make_shared<internals::CollectingListener<Request, Environment>>(
        key, name_, std::move(pieces), listener, responses_, resends);
    ++inFlight_;
    internals::logPulling(name_, keyText);
    sendRequestImpl(request, std::move(collecting), key, source);
  }

  void processResponses() {
    while (!abort_) {
      auto details = responses_->tryPop();
      if (!details) return;
      --inFlight_;
      if (!processResponse(*details)) return;
    }
  }

  // False when the puller was aborted meanwhile.
  bool processResponse(ResponseWithRequestDetails& details) {
    try {
      if (!details.response) {
        onNoResponse(details, details.pieces);
        details.listener.onProcessingDone(details.pieces, respondingPuller());
        return true;
      }
      const bool finished = parseResponse(details);
      if (abort_) return false;
      if (finished) {
        details.listener.onProcessingDone(details.pieces, respondingPuller());
      } else if (details.resends < maxResendsOfRefusedResponse) {
        pending_.push(PendingRequest{Request{&details.listener, std::move(details.pieces)}, details.resends + 1});
      } else {
        internals::logResendsExhausted(name_, fmt::format("{}", details.key), details.resends);
        details.listener.onProcessingDone(details.pieces, respondingPuller());
      }
    } catch (const error_handling::TracedError& error) {
      internals::logParseFailure(name_, fmt::format("{}", details.key), error, true);
      details.listener.onProcessingDone(details.pieces, respondingPuller());
    } catch (const std::exception& error) {
      internals::logParseFailure(name_, fmt::format("{}", details.key), error, false);
      details.listener.onProcessingDone(details.pieces, respondingPuller());
    }
    return true;
  }

  const fundamentals::AbortSignal& abort_;
  bool offlineReported_ = false;
  std::string name_;
  std::uint8_t inFlight_ = 0;
  std::priority_queue<PendingRequest, std::vector<PendingRequest>, PullerRequestPrioritizer> pending_;
  std::shared_ptr<fundamentals::ConcurrentQueue<ResponseWithRequestDetails>> responses_;
  Environment& environment_;
};

}  // namespace tavrel::data_pieces
