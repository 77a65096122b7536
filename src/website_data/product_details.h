#pragma once
// The store's description of one product as its product-details service answers it for one
// language: links, tags, features, localizations, supported systems, media, release state,
// horizontal cover and the products that include it. The catalogue fills the same record.
//
//   auto request = productDetailsRequest(ProductId("1207658924"), Language("de-DE"));
//   ... send it; on 200 ...
//   if (auto details = ProductDetails::fromRaw(body)) use(details->tags, details->state);
//   Logger::Debug("{}", *details);   // one line for logs
//
// The parse never throws: a document that is not product details gives nothing (logged), a bad
// list item is left out (logged as a warning).

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client_base/product_video.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/os_compatibility.h"
#include "fundamentals/product_id.h"
#include "website_data/store_locale.h"

namespace tavrel::http {
class HttpRequest;
}  // namespace tavrel::http

namespace tavrel::json {
class Object;
}  // namespace tavrel::json

namespace tavrel::website_data {

struct ProductDetails {
  struct Links {
    fundamentals::Optional<std::string> forum;
    fundamentals::Optional<std::string> store;
    fundamentals::Optional<std::string> support;
    fundamentals::Optional<std::string> logo;
    friend bool operator==(const Links&, const Links&) = default;
  };
  struct Tag {
    std::string id;
    std::string name;
    friend bool operator==(const Tag&, const Tag&) = default;
  };
  struct Feature {
    std::string id;
    std::string name;
    friend bool operator==(const Feature&, const Feature&) = default;
  };
  struct SupportedOs {
    fundamentals::OsCompatibility os;
    fundamentals::Optional<std::string> versions;
    friend bool operator==(const SupportedOs&, const SupportedOs&) = default;
  };
  struct Media {
    std::vector<std::string> screenshots;
    std::vector<client_base::ProductVideo> videos;
    friend bool operator==(const Media&, const Media&) = default;
  };
  using Localizations = std::map<fundamentals::language::Language, std::set<std::string>>;
  // Including product to its release state and its secret flag.
  using IncludedInProducts = std::map<fundamentals::ProductId, std::pair<StoreProductState, bool>>;

  // Empty when `text` is not a JSON object (the JSON layer logs that) or not product details.
  static fundamentals::Optional<ProductDetails> fromRaw(const std::string& text);
  static fundamentals::Optional<ProductDetails> fromJson(const json::Object& document);

  fundamentals::ProductId id;
  Links links;
  std::vector<Tag> tags;
  std::vector<Feature> features;
  Localizations localizations;
  std::vector<SupportedOs> supportedOperatingSystems;
  Media media;
  StoreProductState state = StoreProductState::default_;
  fundamentals::Optional<std::string> horizontalCover;
  IncludedInProducts includedInProducts;

  friend bool operator==(const ProductDetails&, const ProductDetails&) = default;
};

// GET v2/games/{id}?locale={code}&nonComplete=1 on the store API host, without authentication,
// high priority, 20 s, through the ETag cache.
http::HttpRequest productDetailsRequest(const fundamentals::ProductId& productId,
                                        const fundamentals::language::Language& language);

// The store's release-status text as a state; an absent or unknown text gives `default_`, logged.
StoreProductState releaseStatusToStoreProductState(const fundamentals::ProductId& productId,
                                                   const fundamentals::Optional<std::string>& status);

std::string toString(const ProductDetails& details);
std::string toString(const ProductDetails::Links& links);
std::string toString(const ProductDetails::Tag& tag);
std::string toString(const ProductDetails::Feature& feature);
std::string toString(const ProductDetails::SupportedOs& system);
std::string toString(const ProductDetails::Media& media);

std::ostream& operator<<(std::ostream& stream, const ProductDetails& details);
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Links& links);
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Tag& tag);
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Feature& feature);
std::ostream& operator<<(std::ostream& stream, const ProductDetails::SupportedOs& system);
std::ostream& operator<<(std::ostream& stream, const ProductDetails::Media& media);

namespace internals {
template <typename Record>
struct ProductDetailsTextFormatter : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const Record& record, Context& context) const {
    return fmt::formatter<std::string_view>::format(toString(record), context);
  }
};
}  // namespace internals

}  // namespace tavrel::website_data

template <>
struct fmt::formatter<tavrel::website_data::ProductDetails>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails> {};
template <>
struct fmt::formatter<tavrel::website_data::ProductDetails::Links>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails::Links> {};
template <>
struct fmt::formatter<tavrel::website_data::ProductDetails::Tag>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails::Tag> {};
template <>
struct fmt::formatter<tavrel::website_data::ProductDetails::Feature>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails::Feature> {};
template <>
struct fmt::formatter<tavrel::website_data::ProductDetails::SupportedOs>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails::SupportedOs> {
};
template <>
struct fmt::formatter<tavrel::website_data::ProductDetails::Media>
    : tavrel::website_data::internals::ProductDetailsTextFormatter<tavrel::website_data::ProductDetails::Media> {};
