#include "backend_apis/event_reporter.h"

#include <chrono>

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "fundamentals/constants.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_constants.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using fundamentals::ProductId;
using service_library::Logger;

void EventReporter::initialize(http::RequestSender& sender) {
  std::lock_guard lock(mutex_);
  sender_ = &sender;
}

void EventReporter::shutdown() {
  std::lock_guard lock(mutex_);
  sender_ = nullptr;
}

void EventReporter::productInstallStarted(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_started");
}

void EventReporter::productInstallDownloadFinished(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_download_ended");
}

void EventReporter::productInstallFinished(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_ended");
}

void EventReporter::productInstallAborted(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_aborted");
}

void EventReporter::productInstallFailed(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_failed");
}

void EventReporter::productInstallPaused(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_paused");
}

void EventReporter::productInstallResumed(const ProductId& productId, std::uint64_t userId) {
  sendEvent(productId, userId, "install_resumed");
}

void EventReporter::sendEvent(const ProductId& productId, std::uint64_t userId, const std::string& eventName) {
  std::lock_guard lock(mutex_);
  if (!sender_) {
    Logger::Warning("Cannot report event '{}' for product '{}' for user '{}': event reporter is not initialized.",
                    eventName, productId, userId);
    return;
  }
  try {
    auto request = http_request::productEventRequest(productId, userId, eventName);
    sender_->sendRequest(request, std::make_shared<EventReportListener>(productId, eventName, userId));
  } catch (const std::exception& error) {
    Logger::Error("Failed reporting event '{}' for product '{}' for user '{}': {}", eventName, productId, userId,
                  error.what());
  }
}

bool EventReporter::shouldReportEventsForProduct(const ProductId& productId) {
  return productId == fundamentals::constants::korvoId();
}

EventReportListener::EventReportListener(ProductId productId, std::string eventName, std::uint64_t userId)
    : productId_(std::move(productId)), eventName_(std::move(eventName)), userId_(userId) {}

void EventReportListener::onResponse(const http::HttpRequest&, const http::HttpResponse& response) {
  if (response.isSuccess()) {
    Logger::ChannelInfo(http::httpTrafficChannel, "Successfully reported event '{}' for product '{}' for user '{}'.",
                        eventName_, productId_, userId_);
    return;
  }
  Logger::Error("Failed reporting event '{}' for product '{}' for user '{}' with HTTP code '{}'", eventName_,
                productId_, userId_, response.statusCode);
}

void EventReportListener::onError(const http::HttpRequest&, const ErrorType& error,
                                  const fundamentals::Optional<http::HttpResponse>&) {
  Logger::Error("Failed reporting event '{}' for product '{}' for user '{}' with error {}", eventName_, productId_,
                userId_, static_cast<std::int32_t>(error));
}

namespace http_request {

http::HttpRequest productEventRequest(const ProductId& productId, std::uint64_t userId, const std::string& eventName) {
  auto request = internals::serviceRequest(preferences::ConfigurationProvider::instance().problemReportsHost(false),
                                           http::HttpMethod::Post, http::HttpRequest::Priority::Medium, "event/", 10,
                                           false, http::HttpRequest::AuthenticationMethod::NoAuthentication);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  request.query.parameters.emplace(fmt::format("{},{},{},{}", milliseconds.count(), userId, eventName, productId), "");
  return request;
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
