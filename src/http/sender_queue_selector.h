#pragma once
// Which processor serves a request type: its queue, its HTTP client and whether it is processing.
// The threaded HTTP client implements it over its two processors.
//
//   selector.selectQueue(request.type()).emplace(RequestContext::create(request, listener));

#include "http/http_request.h"
#include "http/request_context.h"
#include "scheduling/concurrent_queue.h"

namespace tavrel::http {
class RequestSender;
}

namespace tavrel::http::internals {

class SenderQueueSelector {
public:
  virtual ~SenderQueueSelector() = default;
  virtual bool isActive(HttpRequest::Type type) const = 0;
  virtual fundamentals::ConcurrentQueue<RequestContext>& selectQueue(HttpRequest::Type type) = 0;
  virtual RequestSender& selectSender(HttpRequest::Type type) = 0;
};

}  // namespace tavrel::http::internals
