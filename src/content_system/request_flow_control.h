#pragma once
// When the sub-chunk requests of one download go out: waiting requests in queueing order, the
// requests sent and not yet answered, and a window on how many may be outstanding (30 at the
// start; every whole sub-chunk widens it by one up to 60, every retry narrows it down to 1).
// Listeners on the HTTP stack's threads only put callbacks into the shared callback queue and
// read the shared cancelled flag; everything else runs on the downloader's thread.
//
//   RequestFlowControl flow(sender, 30);
//   flow.queueRequest(std::move(data));
//   flow.sendNextRequest(abort, pause, [&](const RequestData& data) { return makeListener(data); });
//   ... a callback arrived for `request`:
//   flow.removeOutstandingRequest(request);

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <Poco/NotificationQueue.h>

#include "content_system/cdn_choice.h"
#include "fundamentals/product_id.h"
#include "http/http_request.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class RequestSender;
class ResponseListener;
}  // namespace tavrel::http

namespace tavrel::content_system::internals {

// The identity of one sub-chunk download: downloader, file, chunk index, sub-chunk index.
struct PhysicalDownloadId {
  std::uint32_t downloadId = 0;
  std::string filePath;
  std::uint64_t chunkIndex = 0;
  std::uint64_t subChunkIndex = 0;

  friend bool operator<(const PhysicalDownloadId& left, const PhysicalDownloadId& right) {
    return std::tie(left.downloadId, left.filePath, left.chunkIndex, left.subChunkIndex) <
           std::tie(right.downloadId, right.filePath, right.chunkIndex, right.subChunkIndex);
  }
};

// "PhysicalDownloadId(Download ID: 1, File Path: a/b, Chunk ID: 2, Sub-chunk ID: 3)".
std::ostream& operator<<(std::ostream& stream, const PhysicalDownloadId& id);

class RequestFlowControl {
public:
  static constexpr std::uint32_t maximumLimit = 60;

  struct RequestData {
    http::HttpRequest request;
    std::uint64_t downloadInProgressId;
    fundamentals::ProductId productId;
    PhysicalDownloadId physicalDownloadId;
    downloader::PermanentDownloadFailureType failureType;
    std::string previousUrl;
  };
  using ListenerFactory = std::function<std::shared_ptr<http::ResponseListener>(const RequestData&)>;

  RequestFlowControl(http::RequestSender& sender, std::uint32_t initialLimit);
  RequestFlowControl(const RequestFlowControl&) = delete;
  RequestFlowControl& operator=(const RequestFlowControl&) = delete;
  // Cancels first: replies that come later produce callbacks that are never run.
  ~RequestFlowControl();

  void queueRequest(RequestData data);
  // Sends the front request when the window has room and neither signal is set; true when sent.
  bool sendNextRequest(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                       const ListenerFactory& makeListener);
  // Removes the first outstanding request equal to `request`, if any.
  void removeOutstandingRequest(const http::HttpRequest& request);
  void widen();
  void narrow();
  void cancel();

  std::uint32_t outstandingLimit() const { return outstandingLimit_; }
  std::size_t outstandingCount() const { return outstandingRequests_.size(); }
  const std::vector<http::HttpRequest>& outstandingRequests() const { return outstandingRequests_; }
  std::size_t queuedCount() const { return requestQueue_.size(); }
  const std::shared_ptr<Poco::NotificationQueue>& callbackQueue() const { return callbackQueue_; }
  const std::shared_ptr<std::atomic<bool>>& cancelledFlag() const { return cancelled_; }
  http::RequestSender& requestSender() const { return requestSender_; }

private:
  std::deque<RequestData> requestQueue_;
  std::shared_ptr<Poco::NotificationQueue> callbackQueue_;
  http::RequestSender& requestSender_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::vector<http::HttpRequest> outstandingRequests_;
  std::uint32_t outstandingLimit_;
};

}  // namespace tavrel::content_system::internals
