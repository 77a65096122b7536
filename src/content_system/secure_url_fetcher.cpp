#include "content_system/secure_url_fetcher.h"

#include <algorithm>

#include <Poco/Exception.h>

#include "content_system/server_problem_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"
#include "offline_products/install_product_debug_channel.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

std::string responseStatusText(const http::HttpResponse& response) {
  return response.statusCode ? std::to_string(static_cast<std::int32_t>(*response.statusCode)) : "<NULL>";
}

bool doesHttpResponseMeanExpiredSecureUrl(const fundamentals::Optional<http::HttpStatusCode>& status) {
  if (!status) return false;
  const auto code = static_cast<std::int32_t>(*status);
  return code == 403 || code == 302 || code == 301 || code == 307;
}

SecureUrlFetcher::SecureUrlFetcher(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                   const fundamentals::PauseSignal& pause)
    : sender_(sender), abort_(abort), pause_(pause) {}

Poco::JSON::Object::Ptr SecureUrlFetcher::fetchNewSecureUrl(std::uint8_t attempts, http::HttpRequest& request) const {
  for (std::uint8_t remaining = std::max<std::uint8_t>(attempts, 1);; --remaining) {
    Logger::ChannelInfo(offline_products::installProductDebugChannel, "Getting new secure URL for resource {}",
                        request.path.toStdString());
    http::HttpResponse response;
    const auto outcome =
        http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::TenAttempts, abort_,
                                               pause_, fundamentals::stdChronoClock<std::chrono::steady_clock>);
    if (abort_) return nullptr;
    const bool ready = outcome == http::SyncOutcome::Responded;
    if (ready && response.statusCode && static_cast<std::int32_t>(*response.statusCode) == 200) {
      Poco::SharedPtr<Poco::JSON::Object> reply;
      bool parsed = false;
      try {
        parsed = json::Serializer::DeserializeFromBuffer(reply, response.content) && reply;
      } catch (const Poco::Exception&) {}
      if (!parsed) {
        throw ServerProblemError(fmt::format("Parsing secure link from URL {:uo} failed", request));
      }
      return reply;
    }
    if (doesHttpResponseMeanExpiredSecureUrl(response.statusCode)) {
      Logger::Error("Fetching secure link '{:uo}' forbidden", request);
      throw content_system_base::NotAuthorizedError(
          fmt::format("Access forbidden for fetching secure link {:uo}.", request));
    }
    if (ready && !response.isSuccess()) {
      Logger::Error("Server error while trying to get access to URL {:uo}, response code {}", request,
                    responseStatusText(response));
      throw ServerProblemError(
          fmt::format("Failed fetching secure url {:uo}. {}", request, responseStatusText(response)));
    }
    if (remaining <= 1) {
      Logger::Error("Attempt count exceeded while trying to fetch secure url {:uo} (code {})", request,
                    responseStatusText(response));
      throw content_system_base::ConnectionProblemError(
          fmt::format("Access timed out for fetching secure url {:uo}", request));
    }
    Logger::Warning("Timeout while trying to fetch secure URL {:uo}. Attempts remaining: {}.", request, remaining);
  }
}

void SecureUrlCache::addItem(const SecureUrlInfo& item) {
  std::lock_guard lock(mutex_);
  if (std::none_of(items_.begin(), items_.end(), [&](const SecureUrlInfo& stored) {
        return stored.productId == item.productId && stored.dependency == item.dependency;
      }))
    items_.push_back(item);
}

void SecureUrlCache::removeItem(const SecureUrlInfo& item) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(items_.begin(), items_.end(), [&](const SecureUrlInfo& stored) {
    return stored.productId == item.productId && stored.dependency == item.dependency;
  });
  if (found != items_.end()) items_.erase(found);
}

fundamentals::Optional<SecureUrlInfo> SecureUrlCache::findBinaryFileInCache(const SecureUrlQuery& query) const {
  std::lock_guard lock(mutex_);
  for (const auto& item : items_)
    if (item.productId.str() == query.productId.str() && item.dependency == query.dependency) return item;
  return fundamentals::nullopt;
}

std::string SecureUrlCache::dumpContents() const {
  std::lock_guard lock(mutex_);
  std::string text = "{ ";
  for (const auto& item : items_) {
    text += "(" + item.productId.str() + ", " + item.firstText + ")";
    if (item.dependency) text += "(dep)";
    text += " " + item.secondText + "; ";
    text += " -> " + item.firstText + "; ";
  }
  return text + " }";
}

}  // namespace tavrel::content_system::internals
