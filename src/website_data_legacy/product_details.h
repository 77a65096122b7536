#pragma once
// The older store description of one product in one language: title, links and images, and in
// the full form the download lists, DLCs, related products, screenshots, videos, changelog and a
// few more values. Most values are kept as the JSON text the store sent; the code that needs the
// inside of one parses it (product_details_traversal.h).
//
//   ProductDetails details(*document, language::Language("en-US"), ProductDetails::now());
//   if (details.hasExtendedProperties()) session << details;     // product_details_storage.h
//   Poco::JSON::Object::Ptr page = details.asJson();             // for the web pages
//
// The store sends two forms of the document: the plain one (the full request) and the HAL one
// (with "_embedded" and "_links", the short request). The HAL form carries only the id, the
// title, the links and the images, so its records have no extended members.

#include <chrono>
#include <string>

#include <Poco/SharedPtr.h>

#include "error_handling/traced_error.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/product_type.h"

namespace Poco {
namespace JSON {
class Object;
}
namespace Data {
class Row;
}
}  // namespace Poco

namespace tavrel::website_data_legacy {

class ProductDetails {
public:
  using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;
  using Text = fundamentals::Optional<std::string>;

  static TimePoint now();

  // A record with only its id, language and time set: a game with no members.
  ProductDetails(fundamentals::ProductId productId, fundamentals::language::Language language, TimePoint storedAt);
  // Parses a store document of either form; throws `ProductDetailsParsingError`.
  ProductDetails(const Poco::JSON::Object& document, fundamentals::language::Language language, TimePoint storedAt);
  // A row of the product database's details view (product_details_storage.h).
  ProductDetails(fundamentals::ProductId productId, fundamentals::language::Language language,
                 const Poco::Data::Row& row);

  // Members in order: "id", "game_type", then every set member under the document's key; a
  // text that reads as a JSON object or array is added as one, any other as a string.
  Poco::SharedPtr<Poco::JSON::Object> asJson() const;
  // No basic and no extended member set.
  bool empty() const;
  bool hasExtendedProperties() const;
  bool hasBasicProperties() const;

  fundamentals::ProductId productId;
  fundamentals::language::Language language;
  TimePoint storedAt;
  fundamentals::ProductType productType = fundamentals::ProductType::game;
  // Basic members.
  Text title;
  Text links;
  Text images;
  // Extended members, with `isPreorder` and `releaseDate` below.
  Text availableLanguages;
  Text downloads;
  Text dlcDownloads;
  Text description;
  Text relatedProducts;
  Text dlcs;
  Text screenshots;
  Text videos;
  Text changelog;
  Text inDevelopment;
  fundamentals::Optional<bool> isPreorder;
  Text releaseDate;
  Text slug;
  Text contentSystemCompatibility;
};

// A store document that could not become a record; carries the product's id (empty when the id
// itself was unreadable).
class ProductDetailsParsingError : public error_handling::TracedError {
public:
  ProductDetailsParsingError() noexcept = default;
  ProductDetailsParsingError(std::string message, fundamentals::ProductId productId) noexcept;
  ProductDetailsParsingError(std::string message, const std::exception& cause,
                             fundamentals::ProductId productId) noexcept;

  const fundamentals::ProductId& productId() const { return productId_; }

private:
  fundamentals::ProductId productId_;
};

}  // namespace tavrel::website_data_legacy
