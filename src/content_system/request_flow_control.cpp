#include "content_system/request_flow_control.h"

#include <algorithm>

#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/request_sender.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

RequestFlowControl::RequestFlowControl(http::RequestSender& sender, std::uint32_t initialLimit)
    : callbackQueue_(std::make_shared<Poco::NotificationQueue>()),
      requestSender_(sender),
      cancelled_(std::make_shared<std::atomic<bool>>(false)),
      outstandingLimit_(initialLimit) {
  outstandingRequests_.reserve(initialLimit);
}

RequestFlowControl::~RequestFlowControl() { cancel(); }

void RequestFlowControl::queueRequest(RequestData data) { requestQueue_.push_back(std::move(data)); }

bool RequestFlowControl::sendNextRequest(const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                                         const ListenerFactory& makeListener) {
  if (requestQueue_.empty() || outstandingRequests_.size() >= outstandingLimit_ || abort || pause) return false;
  const auto before = outstandingRequests_.size();
  auto data = requestQueue_.front();
  requestQueue_.pop_front();
  auto listener = makeListener(data);
  requestSender_.sendRequest(data.request, std::move(listener));
  outstandingRequests_.push_back(data.request);
  service_library::Logger::ChannelDebug("ProductFilesDownloader",
                                        "Added an outstanding request ({} -> {}), {} more left in the request queue.",
                                        before, outstandingRequests_.size(), requestQueue_.size());
  return true;
}

void RequestFlowControl::removeOutstandingRequest(const http::HttpRequest& request) {
  const auto found = std::find(outstandingRequests_.begin(), outstandingRequests_.end(), request);
  if (found != outstandingRequests_.end()) outstandingRequests_.erase(found);
}

void RequestFlowControl::widen() { outstandingLimit_ = std::min(outstandingLimit_ + 1, maximumLimit); }

void RequestFlowControl::narrow() { outstandingLimit_ = outstandingLimit_ >= 3 ? outstandingLimit_ - 1 : 1; }

void RequestFlowControl::cancel() { cancelled_->exchange(true); }

std::ostream& operator<<(std::ostream& stream, const PhysicalDownloadId& id) {
  return stream << "PhysicalDownloadId(Download ID: " << id.downloadId << ", File Path: " << id.filePath
                << ", Chunk ID: " << id.chunkIndex << ", Sub-chunk ID: " << id.subChunkIndex << ")";
}

}  // namespace tavrel::content_system::internals
