#pragma once
// `RequestCoordinator`: the requests sent to the communication service that still wait for their
// response, each with the callback that judges the response and the time-out after which the
// request counts as lost. The connection registers a request when it sends it, hands every
// response over, and periodically collects the expired ones through `requestTimedOut`.
//
//   coordinator.addRequest(oseq, [](const Header& header, const std::vector<char>& content) {
//     return header.code() == Header::OK;              // false: keep waiting
//   }, 1500);
//   coordinator.handleResponse(responseHeader, responseContent);
//   coordinator.clearTimedOutRequests();              // emits requestTimedOut(oseq) per expiry

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error_handling/traced_error.h"
#include "fundamentals/time_counter.h"
#include "protocols/header.pb.h"

namespace tavrel::service_message_interchange {

using SequenceNumberType = std::uint32_t;

class DuplicateRequestError : public error_handling::TracedError {
public:
  explicit DuplicateRequestError(SequenceNumberType oseq);
};

class NoMatchingRequestError : public error_handling::TracedError {
public:
  explicit NoMatchingRequestError(SequenceNumberType oseq);
};

namespace internals {

class RequestCoordinator : public QObject {
  Q_OBJECT

public:
  using Header = zarn::protocols::pb::Header;
  // True when the response completes the request.
  using ResponseCallback = std::function<bool(const Header&, const std::vector<char>&)>;

  explicit RequestCoordinator(
      const fundamentals::SteadyClock& clock = fundamentals::stdChronoClock<std::chrono::steady_clock>);
  ~RequestCoordinator() override;

  // Throws DuplicateRequestError for a number that is registered. A time-out of 0 never expires.
  void addRequest(SequenceNumberType oseq, ResponseCallback callback, std::uint32_t timeoutMs);
  bool hasRequest(SequenceNumberType oseq) const;
  // The callback's result; true removes the request. Throws NoMatchingRequestError for an
  // unknown rseq; an exception from the callback keeps the request.
  bool handleResponse(const Header& header, const std::vector<char>& content);
  void clearTimedOutRequests();
  // Forgets one request without reporting it.
  void removeRequest(SequenceNumberType oseq);
  void clearRequests();

signals:
  void requestTimedOut(tavrel::service_message_interchange::SequenceNumberType requestSeqNum);

private:
  using Counter = fundamentals::TimeCounter<std::chrono::milliseconds>;

  const fundamentals::SteadyClock& clock_;
  mutable std::recursive_mutex mutex_;
  std::unordered_map<SequenceNumberType, std::pair<ResponseCallback, Counter>> requests_;
};

}  // namespace internals
}  // namespace tavrel::service_message_interchange
