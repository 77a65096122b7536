#include "website_data/catalog_api.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/json_error.h"
#include "json/json_utilities.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::website_data {

using fundamentals::Optional;
using fundamentals::ProductId;
using fundamentals::language::Language;
using http::HttpRequest;
using json::Object;
using service_library::Logger;

namespace {

constexpr std::size_t catalogMinimumProducts = 10;
constexpr std::size_t catalogMaximumProducts = 100;
constexpr std::size_t pricingMaximumProducts = 5;
constexpr std::int64_t storeRequestTimeout = 10;
constexpr const char* catalogContext = "CatalogData";

HttpRequest storeRequest(HttpRequest::AuthenticationMethod authentication, const std::string& host,
                         const std::string& path) {
  return backend_apis::internals::serviceRequest(host, http::HttpMethod::Get, HttpRequest::Priority::Medium, path,
                                                 storeRequestTimeout, true, authentication);
}

ProductDetails::Localizations preferredLanguageOf(const Object& item) {
  ProductDetails::Localizations localizations;
  const auto preferred = item.get<Optional<Object>>("userPreferredLanguage", catalogContext);
  if (!preferred) return localizations;
  const auto context = fmt::format("{}/{}", catalogContext, "userPreferredLanguage");
  const auto code = preferred->get<Optional<std::string>>("code", context);
  if (!code) return localizations;
  const auto language = Language::tryFromCode(*code);
  if (!language) return localizations;
  auto& scopes = localizations[*language];
  if (preferred->get<Optional<bool>>("inAudio", context).value_or(true)) scopes.insert("audio");
  if (preferred->get<Optional<bool>>("inText", context).value_or(true)) scopes.insert("text");
  return localizations;
}

std::vector<ProductDetails::SupportedOs> catalogSystemsOf(const Object& item) {
  std::vector<ProductDetails::SupportedOs> systems;
  const auto slugs = item.get<Optional<std::vector<std::string>>>("operatingSystems", catalogContext);
  if (!slugs) return systems;
  for (const auto& slug : *slugs) {
    if (slug == "windows") {
      systems.push_back({fundamentals::OsCompatibility::Windows, fundamentals::nullopt});
    } else if (slug == "osx") {
      systems.push_back({fundamentals::OsCompatibility::MacOs, fundamentals::nullopt});
    } else if (slug == "linux") {
      systems.push_back({fundamentals::OsCompatibility::Linux, fundamentals::nullopt});
    } else {
      Logger::Warning("Unrecognized OS slug: '{}'. Skipping.", slug);
    }
  }
  return systems;
}

StoreProductState catalogStateOf(const Object& item) {
  const auto text = item.get<Optional<std::string>>("productState", catalogContext);
  if (!text) return StoreProductState::default_;
  static const std::map<std::string, StoreProductState> states = {{"default", StoreProductState::default_},
                                                                  {"coming-soon", StoreProductState::comingSoon},
                                                                  {"preorder", StoreProductState::preorder},
                                                                  {"early-access", StoreProductState::earlyAccess},
                                                                  {"unavailable", StoreProductState::unavailable}};
  if (const auto found = states.find(*text); found != states.end()) return found->second;
  Logger::Warning("Unrecognized product state: '{}'. Setting to {}.", *text, StoreProductState::default_);
  return StoreProductState::default_;
}

void addCatalogItem(const Object& item, CatalogEntries& entries) {
  ProductDetails details;
  details.id = ProductId(item.get<std::string>("id", catalogContext));
  details.tags = json::extractMappingArray<ProductDetails::Tag>(item, "tags", catalogContext, "slug", "name");
  details.features =
      json::extractMappingArray<ProductDetails::Feature>(item, "features", catalogContext, "slug", "name");
  details.localizations = preferredLanguageOf(item);
  details.supportedOperatingSystems = catalogSystemsOf(item);
  details.media.screenshots =
      item.get<Optional<std::vector<std::string>>>("screenshots", catalogContext).value_or(std::vector<std::string>{});
  details.state = catalogStateOf(item);
  details.horizontalCover = item.get<Optional<std::string>>("coverHorizontal", catalogContext);
  Optional<ReviewScore> score;
  if (const auto rating = item.get<Optional<std::uint32_t>>("reviewsRating", catalogContext))
    score = ReviewScore{*rating / 10.0};
  auto productId = details.id;
  entries.try_emplace(std::move(productId), std::move(details), score);
}

void verifyProductsCount(std::size_t count, const char* contextName) {
  if (count == 0) throw error_handling::TracedError(fmt::format("Cannot fetch {} for 0 products.", contextName));
  if (count > pricingMaximumProducts) {
    throw error_handling::TracedError(
        fmt::format("Cannot fetch {} for more than {} products.", contextName, pricingMaximumProducts));
  }
}

void verifyStoreLocale(const StoreLocale& locale, const char* contextName) {
  if (locale.country.text.empty())
    throw error_handling::TracedError(fmt::format("Cannot fetch {} with no country code.", contextName));
  if (locale.currency.text.empty())
    throw error_handling::TracedError(fmt::format("Cannot fetch {} with no currency code.", contextName));
}

Object verifyResponseContent(const HttpRequest& request, const http::HttpResponse& response, const char* contextName) {
  if (!response.isSuccess()) throw http::ResponseFetcherError(request.path, response.statusCode);
  Optional<Object> document;
  try {
    document = Object::fromBytes(response.content);
  } catch (const std::exception&) {}
  if (!document) {
    throw http::ResponseFetcherError(request.path, fmt::format("Failed to parse {} response as JSON object: '{}'",
                                                               contextName, response.content.toStdString()));
  }
  return std::move(*document);
}

}  // namespace

CatalogEntries CatalogApi::catalog(const std::set<ProductId>& productIds, const StoreLocale& locale,
                                   const Language& language) {
  if (productIds.size() < catalogMinimumProducts) {
    throw error_handling::TracedError(fmt::format("Cannot request catalog data for {} product(s): the minimum is {}",
                                                  productIds.size(), catalogMinimumProducts));
  }
  if (productIds.size() > catalogMaximumProducts) {
    throw error_handling::TracedError(fmt::format("Cannot request catalog data for {} product(s): the maximum is {}",
                                                  productIds.size(), catalogMaximumProducts));
  }
  CatalogEntries entries;
  fetchAndParseNumberedPaginatedResponse(
      [&](const Optional<std::string>& page) {
        return http_request::catalogRequest(productIds, locale, language, page);
      },
      [&](const Object& item) {
        addCatalogItem(item, entries);
        return true;
      },
      "products", "pages");
  return entries;
}

template <typename Reader>
auto PricingApi::fetchPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale,
                             const char* contextName, HttpRequest request, Reader reader) {
  verifyProductsCount(keys.size(), contextName);
  verifyStoreLocale(locale, contextName);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  const auto document = verifyResponseContent(request, response, contextName);
  try {
    return reader(document);
  } catch (const json::JsonError& error) {
    throw http::ResponseFetcherError(request.path, fmt::format("Unexpected format of {} response", contextName), error);
  }
}

PersonalizedPrices PricingApi::personalizedPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale) {
  constexpr const char* contextName = "personalized prices";
  return fetchPrices(keys, locale, contextName, internals::personalizedPricesRequest(keys, locale),
                     [&](const Object& document) {
                       PersonalizedPrices prices;
                       prices.reserve(keys.size());
                       for (const auto& element : document.get<json::Array<Object>>("prices", contextName).values()) {
                         fundamentals::GameReleaseKey key(fundamentals::known_platform::Zarn,
                                                          element.get<std::string>("productId", contextName));
                         prices.try_emplace(std::move(key), element);
                       }
                       return prices;
                     });
}

LowestPrices PricingApi::lowestPrices(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale) {
  constexpr const char* contextName = "lowest prices";
  return fetchPrices(
      keys, locale, contextName, internals::lowestPricesRequest(keys, locale), [&](const Object& document) {
        LowestPrices prices;
        prices.reserve(keys.size());
        const auto lowest = document.get<Object>("lowestPrice", contextName);
        for (const auto& key : keys) {
          prices.try_emplace(key.get(),
                             lowest.get<Optional<std::uint64_t>>(key.get().platformProductId(), contextName));
        }
        return prices;
      });
}

namespace http_request {

HttpRequest catalogRequest(const std::set<ProductId>& productIds, const StoreLocale& locale, const Language& language,
                           const Optional<std::string>& page) {
  auto request = storeRequest(HttpRequest::AuthenticationMethod::AuthorizationHeader,
                              preferences::ConfigurationProvider::instance().catalogHost(false), "v1/catalog");
  request.query.parameters.emplace("countryCode", locale.country.text);
  request.query.parameters.emplace("currencyCode", locale.currency.text);
  request.query.parameters.emplace("locale", language.code());
  request.query.parameters.emplace("offerIds", fmt::format("in:{}", fmt::join(productIds, ",")));
  if (page) request.query.parameters.emplace("page", *page);
  return request;
}

}  // namespace http_request

namespace internals {

HttpRequest pricingApiRequest(HttpRequest::AuthenticationMethod authentication, const std::string& path,
                              const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale) {
  auto request = storeRequest(authentication, preferences::ConfigurationProvider::instance().pricingHost(false), path);
  backend_apis::internals::acceptJson(request);
  std::vector<std::string> ids;
  ids.reserve(keys.size());
  for (const auto& key : keys) ids.push_back(key.get().platformProductId());
  request.query.parameters.emplace("productIds", fmt::format("{}", fmt::join(ids, ",")));
  request.query.parameters.emplace("countryCode", locale.country.text);
  request.query.parameters.emplace("currencyCode", locale.currency.text);
  return request;
}

HttpRequest personalizedPricesRequest(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale) {
  return pricingApiRequest(HttpRequest::AuthenticationMethod::AuthorizationHeader, "v1/products/personalized_prices",
                           keys, locale);
}

HttpRequest lowestPricesRequest(const std::vector<StoreReleaseKey>& keys, const StoreLocale& locale) {
  return pricingApiRequest(HttpRequest::AuthenticationMethod::NoAuthentication,
                           "v1/products/lowest_price_before_discount", keys, locale);
}

}  // namespace internals

}  // namespace tavrel::website_data
