#pragma once
// The store's catalogue and pricing services: store details and review ratings of 10 to 100
// products, page by page; the user's personalized prices and the lowest prices before discount
// of 1 to 5 releases. Every call blocks until all its answers are in: use worker threads.
//
//   CatalogApi catalog(sender, abortSignal);
//   for (const auto& [productId, entry] : catalog.catalog(ids, locale, language))
//     show(entry.first.tags, entry.second);                // ProductDetails, optional ReviewScore
//
//   PricingApi pricing(sender, abortSignal);
//   const auto prices = pricing.personalizedPrices(keys, locale);   // key -> the service's price object
//   const auto lowest = pricing.lowestPrices(keys, locale);         // every key -> optional number
//
// Wrong counts and an empty country or currency throw `TracedError` before anything is sent;
// failed exchanges and malformed answers throw `ResponseFetcherError`.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/zarn_game_release_key.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"
#include "json/object.h"
#include "website_data/product_details.h"
#include "website_data/store_locale.h"

namespace tavrel::website_data {

using StoreReleaseKey = fundamentals::ZarnGameReleaseKey;
using CatalogEntries =
    std::map<fundamentals::ProductId, std::pair<ProductDetails, fundamentals::Optional<ReviewScore>>>;
using PersonalizedPrices = std::unordered_map<fundamentals::GameReleaseKey, json::Object>;
using LowestPrices = std::unordered_map<fundamentals::GameReleaseKey, fundamentals::Optional<std::uint64_t>>;

class CatalogApi : public http::ResponseFetcher {
public:
  using ResponseFetcher::ResponseFetcher;

  // The entries the service returned (products it left out are absent); an abort returns what
  // was read so far.
  CatalogEntries catalog(const std::set<fundamentals::ProductId>& productIds, const StoreLocale& locale,
                         const fundamentals::language::Language& language);
};

class PricingApi : public http::ResponseFetcher {
public:
  using ResponseFetcher::ResponseFetcher;

  // Keys the service did not price are absent.
  PersonalizedPrices personalizedPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale);
  // Every requested key is present, empty where the service names no price.
  LowestPrices lowestPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale);

private:
  template <typename Reader>
  auto fetchPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale, const char* contextName,
                   http::HttpRequest request, Reader reader);
};

namespace http_request {

// GET v1/catalog on the catalogue host with the access token, "offerIds" = "in:{ids joined by ,}".
http::HttpRequest catalogRequest(const std::set<fundamentals::ProductId>& productIds, const StoreLocale& locale,
                                 const fundamentals::language::Language& language,
                                 const fundamentals::Optional<std::string>& page);

}  // namespace http_request

namespace internals {

http::HttpRequest pricingApiRequest(http::HttpRequest::AuthenticationMethod authentication, const std::string& path,
                                    const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale);
// With the access token.
http::HttpRequest personalizedPricesRequest(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale);
// Without authentication.
http::HttpRequest lowestPricesRequest(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale);

}  // namespace internals

}  // namespace tavrel::website_data
