#include "website_data_legacy/product_details.h"

#include <functional>
#include <sstream>
#include <vector>

#include <Poco/Data/Row.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fundamentals/string_algorithms.h"
#include "sql_fundamentals/database_columns.h"
#include "website_data_legacy/product_details_file.h"

namespace tavrel::website_data_legacy {

using fundamentals::ProductId;
using fundamentals::ProductType;
using fundamentals::language::Language;
using JsonObject = Poco::JSON::Object;

namespace {

// The document's keys of the extended text members, in the order they are read.
struct TextMember {
  const char* key;
  ProductDetails::Text ProductDetails::*member;
};

constexpr TextMember extendedTextMembers[] = {
    {"languages", &ProductDetails::availableLanguages},
    {"downloads", &ProductDetails::downloads},
    {"expanded_dlcs", &ProductDetails::dlcDownloads},
    {"description", &ProductDetails::description},
    {"related_products", &ProductDetails::relatedProducts},
    {"dlcs", &ProductDetails::dlcs},
    {"screenshots", &ProductDetails::screenshots},
    {"videos", &ProductDetails::videos},
    {"changelog", &ProductDetails::changelog},
    {"in_development", &ProductDetails::inDevelopment},
};

constexpr TextMember trailingTextMembers[] = {
    {"release_date", &ProductDetails::releaseDate},
    {"slug", &ProductDetails::slug},
    {"content_system_compatibility", &ProductDetails::contentSystemCompatibility},
};

// `asJson` order of the text members before "is_pre_order".
constexpr TextMember leadingJsonMembers[] = {
    {"title", &ProductDetails::title},
    {"links", &ProductDetails::links},
    {"images", &ProductDetails::images},
    {"languages", &ProductDetails::availableLanguages},
    {"downloads", &ProductDetails::downloads},
    {"expanded_dlcs", &ProductDetails::dlcDownloads},
    {"related_products", &ProductDetails::relatedProducts},
    {"dlcs", &ProductDetails::dlcs},
    {"screenshots", &ProductDetails::screenshots},
    {"videos", &ProductDetails::videos},
    {"description", &ProductDetails::description},
    {"changelog", &ProductDetails::changelog},
    {"in_development", &ProductDetails::inDevelopment},
};

constexpr ProductDetails::Text ProductDetails::*extendedMembers[] = {
    &ProductDetails::availableLanguages,
    &ProductDetails::downloads,
    &ProductDetails::dlcDownloads,
    &ProductDetails::relatedProducts,
    &ProductDetails::dlcs,
    &ProductDetails::screenshots,
    &ProductDetails::videos,
    &ProductDetails::changelog,
    &ProductDetails::inDevelopment,
    &ProductDetails::releaseDate,
};

// A value as the record keeps it: objects and arrays as JSON text without white space, a string
// as itself, anything else as the library converts it. Null throws the library's error.
std::string documentValueText(const Poco::Dynamic::Var& value) {
  std::ostringstream text;
  if (value.type() == typeid(JsonObject::Ptr)) {
    value.extract<JsonObject::Ptr>()->stringify(text, 0);
    return text.str();
  }
  if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
    value.extract<Poco::JSON::Array::Ptr>()->stringify(text, 0);
    return text.str();
  }
  return value.convert<std::string>();
}

std::string compactText(const JsonObject& object) {
  std::ostringstream text;
  object.stringify(text, 0);
  return text.str();
}

// The object at a path of nested objects; the library's null-pointer error when one is missing.
JsonObject::Ptr objectAt(const JsonObject& document, std::initializer_list<const char*> path) {
  JsonObject::Ptr current;
  for (const char* key : path) {
    current = current ? current->getObject(key) : document.getObject(key);
    if (!current) throw Poco::NullPointerException(std::string("no object '") + key + "'");
  }
  return current;
}

std::string halIdOrTitle(const JsonObject& document, const char* key) {
  if (document.has(key)) return documentValueText(document.get(key));
  return documentValueText(objectAt(document, {"_embedded", "product"})->get(key));
}

bool hasNonEmptyArray(const JsonObject& links, const char* key) {
  if (!links.has(key)) return false;
  const auto array = links.getArray(key);
  if (!array) throw Poco::NullPointerException(std::string("'") + key + "' is not an array");
  return array->size() != 0;
}

ProductType readProductType(const JsonObject& document) {
  if (document.has("game_type")) return fundamentals::toProductType(documentValueText(document.get("game_type")));
  const auto links = objectAt(document, {"_links"});
  if (hasNonEmptyArray(*links, "requiresGames")) return ProductType::dlc;
  if (hasNonEmptyArray(*links, "includesGames")) return ProductType::pack;
  return ProductType::game;
}

std::string hrefOf(const JsonObject& links, const char* key) {
  return documentValueText(objectAt(links, {key})->get("href"));
}

// "a.png" -> "a_sbicon.png": only the piece before the last "." changes.
fundamentals::Optional<std::string> sidebarIcon(const std::string& icon, const char* suffix) {
  auto pieces = fundamentals::string_algorithms::split(icon, '.', false);
  if (pieces.size() < 2) return fundamentals::nullopt;
  pieces[pieces.size() - 2] += suffix;
  return fundamentals::string_algorithms::join(pieces, ".");
}

JsonObject halImages(const JsonObject& document) {
  JsonObject images;
  const auto links = objectAt(document, {"_links"});
  if (links->has("backgroundImage")) images.set("background", hrefOf(*links, "backgroundImage"));
  if (links->has("icon")) {
    const auto icon = hrefOf(*links, "icon");
    images.set("icon", icon);
    if (const auto small = sidebarIcon(icon, "_sbicon")) images.set("sidebarIcon", *small);
    if (const auto large = sidebarIcon(icon, "_sbicon_2x")) images.set("sidebarIcon2x", *large);
  }
  const auto productLinks = objectAt(document, {"_embedded", "product", "_links"});
  if (productLinks->has("image")) {
    const auto pattern = hrefOf(*productLinks, "image");
    auto logo = pattern;
    fundamentals::string_algorithms::replace(logo, "{formatter}", "tvr_logo");
    auto logo2x = pattern;
    fundamentals::string_algorithms::replace(logo2x, "{formatter}", "tvr_logo_2x");
    images.set("logo", logo);
    images.set("logo2x", logo2x);
  }
  return images;
}

std::string readImages(const JsonObject& document, bool hal) {
  JsonObject images = hal ? halImages(document) : JsonObject(*objectAt(document, {"images"}));
  fixImageUrlsMissingProtocol(images);
  return compactText(images);
}

ProductDetails::Text optionalMemberText(const JsonObject& document, bool hal, const char* key) {
  if (hal || !document.has(key) || document.isNull(key)) return fundamentals::nullopt;
  return documentValueText(document.get(key));
}

// Runs one parse step; a library error ends the parse with the step's message.
template <typename Step>
void parseStep(const std::string& message, const ProductId& productId, Step&& step) {
  try {
    step();
  } catch (const Poco::Exception& error) {
    throw ProductDetailsParsingError(message, error, productId);
  }
}

void addToJsonIfSpecified(JsonObject& object, const char* key, const ProductDetails::Text& text) {
  if (!text) return;
  const auto& value = *text;
  if (!value.empty() && (value.front() == '{' || value.front() == '[')) {
    try {
      Poco::JSON::Parser parser;
      object.set(key, parser.parse(value));
      return;
    } catch (const Poco::Exception&) {}
  }
  object.set(key, value);
}

}  // namespace

ProductDetails::TimePoint ProductDetails::now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

ProductDetails::ProductDetails(ProductId id, Language detailsLanguage, TimePoint time)
    : productId(std::move(id)), language(detailsLanguage), storedAt(time) {}

ProductDetails::ProductDetails(const JsonObject& document, Language detailsLanguage, TimePoint time)
    : language(detailsLanguage), storedAt(time) {
  parseStep("Failed extracting id from product details object", ProductId::Empty,
            [&] { productId = ProductId(halIdOrTitle(document, "id")); });
  const bool hal = document.has("_embedded");
  parseStep("Failed loading product type from product details object.", productId,
            [&] { productType = readProductType(document); });
  parseStep("Failed loading title from product details object.", productId,
            [&] { title = halIdOrTitle(document, "title"); });
  parseStep("Failed loading links from product details object.", productId, [&] {
    links =
        document.has("links") ? documentValueText(document.get("links")) : compactText(*objectAt(document, {"_links"}));
  });
  parseStep("Failed loading images from product details object.", productId,
            [&] { images = readImages(document, hal); });
  for (const auto& [key, member] : extendedTextMembers) {
    parseStep(std::string("Failed loading ") + key + " from product details object.", productId,
              [&] { this->*member = optionalMemberText(document, hal, key); });
  }
  parseStep("Failed loading is_pre_order from product details object.", productId, [&] {
    if (!hal && document.has("is_pre_order") && !document.isNull("is_pre_order")) {
      isPreorder = document.get("is_pre_order").convert<bool>();
    }
  });
  for (const auto& [key, member] : trailingTextMembers) {
    parseStep(std::string("Failed loading ") + key + " from product details object.", productId,
              [&] { this->*member = optionalMemberText(document, hal, key); });
  }
}

Poco::SharedPtr<JsonObject> ProductDetails::asJson() const {
  Poco::SharedPtr<JsonObject> object(new JsonObject(Poco::JSON_PRESERVE_KEY_ORDER));
  object->set("id", productId.str());
  object->set("game_type", fundamentals::string_algorithms::toString(productType));
  for (const auto& [key, member] : leadingJsonMembers) addToJsonIfSpecified(*object, key, this->*member);
  if (isPreorder) object->set("is_pre_order", *isPreorder);
  for (const auto& [key, member] : trailingTextMembers) addToJsonIfSpecified(*object, key, this->*member);
  return object;
}

bool ProductDetails::hasBasicProperties() const { return title || links || images; }

bool ProductDetails::hasExtendedProperties() const {
  for (const auto member : extendedMembers) {
    if (this->*member) return true;
  }
  return isPreorder.has_value();
}

bool ProductDetails::empty() const { return !hasBasicProperties() && !hasExtendedProperties(); }

ProductDetailsParsingError::ProductDetailsParsingError(std::string message, ProductId productId) noexcept
    : TracedError(std::move(message)), productId_(std::move(productId)) {}

ProductDetailsParsingError::ProductDetailsParsingError(std::string message, const std::exception& cause,
                                                       ProductId productId) noexcept
    : TracedError(std::move(message), cause), productId_(std::move(productId)) {}

}  // namespace tavrel::website_data_legacy
