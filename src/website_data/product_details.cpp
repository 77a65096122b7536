#include "website_data/product_details.h"

#include <ostream>

#include <fmt/ranges.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_request.h"
#include "json/json_error.h"
#include "json/json_utilities.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::website_data {

using fundamentals::Optional;
using fundamentals::ProductId;
using fundamentals::language::Language;
using json::Array;
using json::JsonError;
using json::Object;
using service_library::Logger;

namespace {

constexpr std::int64_t productDetailsTimeout = 20;

Optional<std::string> linkOf(const Object& links, const std::string& name) {
  const auto link = links.get<Optional<Object>>(name, "ProductDetails/_links");
  if (!link) return fundamentals::nullopt;
  return link->get<Optional<std::string>>("href", "ProductDetails/_links/" + name);
}

ProductDetails::Links linksOf(const Object& links) {
  ProductDetails::Links result;
  result.forum = linkOf(links, "forum");
  result.store = linkOf(links, "store");
  result.support = linkOf(links, "support");
  result.logo = linkOf(links, "logo");
  return result;
}

Optional<Array<Object>> listIn(const Object& embedded, const std::string& name) {
  return embedded.get<Optional<Array<Object>>>(name, "ProductDetails/_embedded");
}

Language localizationLanguage(const Object& language) {
  constexpr const char* location = "ProductDetails/_embedded/localizations/[]/_embedded/language";
  Optional<Language> result;
  if (const auto code = language.get<Optional<std::string>>("code", location)) result = Language::tryFromCode(*code);
  if (!result) result = Language::tryFromEnglishName(language.get<std::string>("name", location), false);
  if (!result) throw JsonError("Failed to deserialize language");
  return *result;
}

ProductDetails::Localizations localizationsOf(const ProductId& productId, const Object& embedded) {
  ProductDetails::Localizations result;
  const auto items = listIn(embedded, "localizations");
  if (!items) return result;
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto item = items->at(index);
    try {
      const auto itemEmbedded = item.get<Object>("_embedded", "ProductDetails/_embedded/localizations/[]");
      constexpr const char* embeddedLocation = "ProductDetails/_embedded/localizations/[]/_embedded";
      const auto language = localizationLanguage(itemEmbedded.get<Object>("language", embeddedLocation));
      const auto scope = itemEmbedded.get<Object>("localizationScope", embeddedLocation);
      result[language].insert(scope.get<std::string>("type", fmt::format("{}/localizationScope", embeddedLocation)));
    } catch (const JsonError& error) {
      Logger::Warning("Failed to deserialize a localization item in product details for '{}': {}", productId,
                      error.message());
    }
  }
  return result;
}

Optional<fundamentals::OsCompatibility> osFromName(const std::string& name) {
  if (name == "windows") return fundamentals::OsCompatibility::Windows;
  if (name == "osx") return fundamentals::OsCompatibility::MacOs;
  if (name == "linux") return fundamentals::OsCompatibility::Linux;
  return fundamentals::nullopt;
}

std::vector<ProductDetails::SupportedOs> supportedSystemsOf(const ProductId& productId, const Object& embedded) {
  std::vector<ProductDetails::SupportedOs> result;
  const auto items = listIn(embedded, "supportedOperatingSystems");
  if (!items) return result;
  result.reserve(items->size());
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto item = items->at(index);
    try {
      const auto system = item.get<Object>("operatingSystem", "ProductDetails/_embedded/supportedOperatingSystems/[]");
      constexpr const char* location = "ProductDetails/_embedded/supportedOperatingSystems/[]/operatingSystem";
      const auto os = osFromName(system.get<std::string>("name", location));
      auto versions = system.get<Optional<std::string>>("versions", location);
      if (!os) throw JsonError("Unrecognized operatingSystem.name.");
      result.push_back({*os, std::move(versions)});
    } catch (const JsonError& error) {
      Logger::Warning("Failed to deserialize a supported operating system item in product details for '{}': {}",
                      productId, error.message());
    }
  }
  return result;
}

std::vector<std::string> screenshotsOf(const ProductId& productId, const Object& embedded) {
  std::vector<std::string> result;
  const auto items = listIn(embedded, "screenshots");
  if (!items) return result;
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto item = items->at(index);
    try {
      const auto links = item.get<Object>("_links", "ProductDetails/_embedded/screenshots/[]");
      const auto self = links.get<Object>("self", "ProductDetails/_embedded/screenshots/[]/_links");
      result.push_back(self.get<std::string>("href", "ProductDetails/_embedded/screenshots/[]/_links/self"));
    } catch (const JsonError& error) {
      Logger::Warning("Failed to deserialize a screenshot item in product details for '{}': {}", productId,
                      error.message());
    }
  }
  return result;
}

std::vector<client_base::ProductVideo> videosOf(const Object& embedded) {
  std::vector<client_base::ProductVideo> result;
  const auto items = listIn(embedded, "videos");
  if (!items) return result;
  constexpr const char* location = "ProductDetails/_embedded/videos/[]";
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto item = items->at(index);
    try {
      client_base::ProductVideo video;
      video.provider = item.get<std::string>("provider", location);
      video.videoId = item.get<std::string>("videoId", location);
      video.thumbnailId = item.get<std::string>("thumbnailId", location);
      result.push_back(std::move(video));
    } catch (const JsonError& error) {
      Logger::Warning("Failed to deserialize item in '{}' array: {}", "videos", error.message());
    }
  }
  return result;
}

Optional<std::string> horizontalCoverOf(const Object& product) {
  const auto links = product.get<Optional<Object>>("_links", "ProductDetails/_embedded/product");
  if (!links) return fundamentals::nullopt;
  const auto image = links->get<Optional<Object>>("image", "ProductDetails/_embedded/product/_links");
  if (!image) return fundamentals::nullopt;
  return image->get<Optional<std::string>>("href", "ProductDetails/_embedded/product/_links/image");
}

ProductDetails::IncludedInProducts includingProductsOf(const Object& links) {
  ProductDetails::IncludedInProducts result;
  const auto items = links.get<Optional<Array<Object>>>("isIncludedInGames", "ProductDetails/_links");
  if (!items) return result;
  constexpr const char* location = "ProductDetails/_links/[]";
  for (std::size_t index = 0; index < items->size(); ++index) {
    const auto item = items->at(index);
    try {
      const ProductId productId(item.get<std::string>("id", location));
      const auto state = releaseStatusToStoreProductState(productId, item.get<std::string>("releaseStatus", location));
      const auto secret = item.get<bool>("isSecret", location);
      result.try_emplace(productId, state, secret);
    } catch (const std::exception& error) {
      Logger::Warning("Failed parsing item in '{}' array: {}", "isIncludedInGames",
                      error_handling::shortErrorMessage(error));
    }
  }
  return result;
}

ProductDetails parseProductDetails(const Object& document) {
  const auto embedded = document.get<Object>("_embedded", "ProductDetails");
  const auto product = embedded.get<Object>("product", "ProductDetails/_embedded");
  ProductDetails details;
  details.id = ProductId(product.get<std::uint64_t>("id", "ProductDetails/_embedded/product"));
  details.links = linksOf(document.get<Object>("_links", "ProductDetails"));
  details.tags = json::extractMappingArray<ProductDetails::Tag>(embedded, "properties", "ProductDetails/_embedded",
                                                                "slug", "name");
  details.features = json::extractMappingArray<ProductDetails::Feature>(embedded, "features",
                                                                        "ProductDetails/_embedded", "id", "name");
  details.localizations = localizationsOf(details.id, embedded);
  details.supportedOperatingSystems = supportedSystemsOf(details.id, embedded);
  details.media.screenshots = screenshotsOf(details.id, embedded);
  details.media.videos = videosOf(embedded);
  details.state = releaseStatusToStoreProductState(
      details.id, document.get<Optional<std::string>>("releaseStatus", "ProductDetails"));
  details.horizontalCover = horizontalCoverOf(product);
  details.includedInProducts = includingProductsOf(document.get<Object>("_links", "ProductDetails"));
  return details;
}

template <typename Items>
std::string joinedTexts(const Items& items) {
  std::vector<std::string> texts;
  texts.reserve(items.size());
  for (const auto& item : items) texts.push_back(toString(item));
  return fmt::format("{}", fmt::join(texts, "}, {"));
}

std::string localizationsText(const ProductDetails::Localizations& localizations) {
  std::vector<std::string> texts;
  for (const auto& [language, scopes] : localizations)
    texts.push_back(fmt::format("language={}, scopes=['{}']", language.code(), fmt::join(scopes, "', '")));
  return fmt::format("{}", fmt::join(texts, "}, {"));
}

std::string includedProductsText(const ProductDetails::IncludedInProducts& products) {
  std::vector<std::string> texts;
  for (const auto& [productId, stateAndSecret] : products)
    texts.push_back(fmt::format("{}: ({}, {})", productId, stateAndSecret.first, stateAndSecret.second));
  return fmt::format("{}", fmt::join(texts, ", "));
}

std::string videoText(const client_base::ProductVideo& video) {
  return fmt::format("provider={}, videoId={}, thumbnailId={}", video.provider, video.videoId, video.thumbnailId);
}

}  // namespace

Optional<ProductDetails> ProductDetails::fromRaw(const std::string& text) {
  Optional<Object> document;
  try {
    document = Object::parse(text);
  } catch (const std::exception& error) {
    Logger::Error("Failed to read JSON object: {}", error_handling::shortErrorMessage(error));
  }
  if (!document) return fundamentals::nullopt;
  return fromJson(*document);
}

Optional<ProductDetails> ProductDetails::fromJson(const Object& document) {
  try {
    return parseProductDetails(document);
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse JSON ({}) as product details V2. {}", document.stringify(),
                  error_handling::shortErrorMessage(error));
  } catch (...) {
    Logger::Error("Failed to parse JSON ({}) as product details V2 due to unknown error.", document.stringify());
  }
  return fundamentals::nullopt;
}

http::HttpRequest productDetailsRequest(const ProductId& productId, const Language& language) {
  http::HttpRequest request(http::HttpRequest::Priority::High,
                            http::HttpRequest::AuthenticationMethod::NoAuthentication, http::HttpRequest::Type::Normal);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().zarnApiHost(false));
  request.path = QString::fromStdString(fmt::format("v2/games/{}", productId));
  request.query.parameters.emplace("locale", language.code());
  request.query.parameters.emplace("nonComplete", "1");
  request.timeout = productDetailsTimeout;
  request.useETagCache = true;
  return request;
}

StoreProductState releaseStatusToStoreProductState(const ProductId& productId, const Optional<std::string>& status) {
  if (!status) {
    Logger::Warning("No release status for '{}'! Assuming {}.", productId, StoreProductState::default_);
    return StoreProductState::default_;
  }
  static const std::map<std::string, StoreProductState> states = {{"default", StoreProductState::default_},
                                                                  {"coming-soon", StoreProductState::comingSoon},
                                                                  {"preorder", StoreProductState::preorder},
                                                                  {"early-access", StoreProductState::earlyAccess},
                                                                  {"unavailable", StoreProductState::unavailable}};
  if (const auto found = states.find(*status); found != states.end()) return found->second;
  Logger::Warning("Unrecognized release status, '{}', for product '{}'! Falling back to {}.", *status, productId,
                  StoreProductState::default_);
  return StoreProductState::default_;
}

std::string toString(const ProductDetails& details) {
  return fmt::format(
      "Product Details: product={}, links={{{}}}, tags=[{{{}}}], features=[{{{}}}], localizations=[{{{}}}], supported "
      "operating systems=[{{{}}}], media={{{}}}, state={}, horizontal cover='{}', included in products={{{}}},",
      details.id, toString(details.links), joinedTexts(details.tags), joinedTexts(details.features),
      localizationsText(details.localizations), joinedTexts(details.supportedOperatingSystems), toString(details.media),
      details.state, details.horizontalCover, includedProductsText(details.includedInProducts));
}

std::string toString(const ProductDetails::Links& links) {
  return fmt::format("forum={}, store={}, support={}, logo={}", links.forum, links.store, links.support, links.logo);
}

std::string toString(const ProductDetails::Tag& tag) { return fmt::format("id={}, name={}", tag.id, tag.name); }

std::string toString(const ProductDetails::Feature& feature) {
  return fmt::format("id={}, name={}", feature.id, feature.name);
}

std::string toString(const ProductDetails::SupportedOs& system) {
  return fmt::format("os={:n}, versions='{}'", system.os, system.versions);
}

std::string toString(const ProductDetails::Media& media) {
  std::vector<std::string> videos;
  for (const auto& video : media.videos) videos.push_back(videoText(video));
  return fmt::format("screenshots=[{}], videos=[{{{}}}]", fmt::join(media.screenshots, ", "),
                     fmt::join(videos, "}, {"));
}

std::ostream& operator<<(std::ostream& stream, const ProductDetails& details) { return stream << toString(details); }
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Links& links) { return stream << toString(links); }
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Tag& tag) { return stream << toString(tag); }
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Feature& feature) {
  return stream << toString(feature);
}
std::ostream& operator<<(std::ostream& stream, const ProductDetails::SupportedOs& system) {
  return stream << toString(system);
}
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Media& media) { return stream << toString(media); }

}  // namespace tavrel::website_data
