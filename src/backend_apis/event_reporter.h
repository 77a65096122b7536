#pragma once
// Steps of a product's installation reported to the problem-reports service as fire-and-forget
// events; their outcome is only logged. Events are sent only while a sender is attached.
//
//   EventReporter::Instance().initialize(manager);
//   if (EventReporter::shouldReportEventsForProduct(productId))
//     EventReporter::Instance().productInstallPaused(productId, userId);
//   EventReporter::Instance().shutdown();
//
// Safe to call from any thread; never throws to its callers.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "http/request_sender.h"

namespace tavrel::backend_apis {

class EventReporter : public fundamentals::Singleton<EventReporter, std::mutex> {
public:
  // A later call replaces the sender.
  void initialize(http::RequestSender& sender);
  void shutdown();

  void productInstallStarted(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallDownloadFinished(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallFinished(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallAborted(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallFailed(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallPaused(const fundamentals::ProductId& productId, std::uint64_t userId);
  void productInstallResumed(const fundamentals::ProductId& productId, std::uint64_t userId);

  void sendEvent(const fundamentals::ProductId& productId, std::uint64_t userId, const std::string& eventName);

  static bool shouldReportEventsForProduct(const fundamentals::ProductId& productId);

private:
  friend class fundamentals::Singleton<EventReporter, std::mutex>;
  EventReporter() = default;

  std::mutex mutex_;
  http::RequestSender* sender_ = nullptr;
};

// Logs how one event ended.
class EventReportListener : public http::ResponseListener {
public:
  EventReportListener(fundamentals::ProductId productId, std::string eventName, std::uint64_t userId);

  void onResponse(const http::HttpRequest& request, const http::HttpResponse& response) override;
  void onError(const http::HttpRequest& request, const ErrorType& error,
               const fundamentals::Optional<http::HttpResponse>& response) override;

private:
  fundamentals::ProductId productId_;
  std::string eventName_;
  std::uint64_t userId_;
};

namespace http_request {

// The query is one name without a value: "{milliseconds since the epoch},{user},{event},{product}".
http::HttpRequest productEventRequest(const fundamentals::ProductId& productId, std::uint64_t userId,
                                      const std::string& eventName);

}  // namespace http_request

}  // namespace tavrel::backend_apis
