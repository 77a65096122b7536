#include "website_data_legacy/product_details_download.h"

#include <unordered_set>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/simple_clock.h"
#include "http/cookie.h"
#include "http/http_constants.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"
#include "preferences/configuration_provider.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "website_data_legacy/product_details_storage.h"

namespace tavrel::website_data_legacy {

using fundamentals::ProductId;
using fundamentals::language::Language;
using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;

namespace {

constexpr std::int64_t productDetailsRequestTimeout = 20;

http::HttpRequest productDetailsRequest(bool authenticated, const std::string& path, const Language& language) {
  http::HttpRequest request(authenticated, http::HttpRequest::Type::Normal, http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().zarnApiHost(false));
  request.path = QString::fromStdString(path);
  request.query.parameters.emplace("locale", language.code());
  request.headers.replace(
      std::string(http::CookiesHeader),
      http::insertCookieIntoCookieHeader(std::string(http::CookiesHeaderLanguageField), language.code(), ""));
  request.timeout = productDetailsRequestTimeout;
  request.useETagCache = true;
  return request;
}

// The stored record when it is good enough to answer with, else nothing.
fundamentals::Optional<ProductDetails> acceptableStoredDetails(sql_fundamentals::DatabaseSession& session,
                                                               const ProductId& productId, const Language& language,
                                                               bool allowLimitedDetails) {
  if (!hasProductDetails(session, productId, language)) return fundamentals::nullopt;
  auto stored = storedProductDetails(session, productId, language);
  if (stored.hasExtendedProperties() || (allowLimitedDetails && stored.hasBasicProperties())) return stored;
  return fundamentals::nullopt;
}

ProductDetails downloadedDetails(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort,
                                 const ProductId& productId, const Language& language) {
  const auto body = downloadProductDetails(sender, abort, productId, language, true);
  Poco::JSON::Object::Ptr document;
  bool parsed = false;
  try {
    parsed = json::Serializer::DeserializeFromBuffer(document, body) && document;
  } catch (const std::exception&) {}
  if (!parsed) throw ProductDetailsParsingError("Failed to deserialize product details", productId);
  return ProductDetails(*document, language, ProductDetails::now());
}

}  // namespace

http::HttpRequest createDownloadProductDetailsRequest(const ProductId& productId, const Language& language,
                                                      bool authenticated) {
  auto request = productDetailsRequest(authenticated, "products/" + productId.str(), language);
  request.query.parameters.emplace("expand", "downloads,expanded_dlcs,related_products,changelog");
  return request;
}

http::HttpRequest createDownloadProductDetailsRequest(const ProductId& productId, const Language& language) {
  return productDetailsRequest(false, "v1/games/" + productId.str(), language);
}

std::string downloadProductDetails(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort,
                                   const ProductId& productId, const Language& language, bool full) {
  auto request = full ? createDownloadProductDetailsRequest(productId, language, sender.isSignedIn())
                      : createDownloadProductDetailsRequest(productId, language);
  http::HttpResponse response;
  const auto outcome =
      http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abort,
                                             fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (outcome == http::SyncOutcome::Responded && response.isSuccess()) return response.content.toStdString();
  const auto message =
      fmt::format("Failed getting product details for product '{}', error code '{}'", productId, response.statusCode);
  Logger::Warning("{}", message);
  throw error_handling::TracedError(message);
}

std::deque<ProductDetails> getManyProductDetails(http::AuthenticatedRequestSender& sender,
                                                 const fundamentals::AbortSignal& abort,
                                                 const std::set<ProductId>& products, const Language& language,
                                                 bool allowLimitedDetails, const std::string& callerName) {
  std::unordered_set<ProductId> found;
  std::deque<ProductDetails> result;
  {
    TavrelDb db(callerName + " - load");
    for (const auto& productId : products) {
      try {
        if (auto stored = acceptableStoredDetails(db.session(), productId, language, allowLimitedDetails)) {
          found.insert(productId);
          result.push_back(std::move(*stored));
        }
      } catch (const std::exception& error) {
        Logger::Error("Failure getting product details for Product ID {}. {}", productId, error.what());
      }
    }
  }
  for (const auto& productId : products) {
    if (found.contains(productId)) continue;
    try {
      result.push_back(downloadedDetails(sender, abort, productId, language));
    } catch (const std::exception& error) {
      Logger::Error("Failed fetching product details for product {}: {}", productId, error.what());
      result.emplace_back(productId, language, ProductDetails::now());
    }
  }
  std::size_t newCount = 0;
  {
    TavrelDb db(callerName + " - store");
    // One write lock for the phase, so the records share one transaction instead of one each.
    const sql_fundamentals::DatabaseSessionLockGuard lock(callerName + " - store", db.session());
    for (const auto& details : result) {
      // A failed download must not wipe a copy stored earlier.
      if (found.contains(details.productId) || details.empty()) continue;
      try {
        db.session() << details;
        ++newCount;
      } catch (const std::exception& error) {
        Logger::Error("Failed storing product details for product {}: {}", details.productId, error.what());
      }
    }
  }
  Logger::Info("getManyProductDetails return {} results ({} new)", result.size(), newCount);
  return result;
}

}  // namespace tavrel::website_data_legacy
