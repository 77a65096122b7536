#include "website_data_legacy/product_details_traversal.h"

#include <algorithm>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "json/json_serializer.h"
#include "json/json_utilities.h"
#include "service_library/logger.h"

namespace tavrel::website_data_legacy {

using client_base::ExtrasId;
using error_handling::TracedError;
using fundamentals::ProductId;
using service_library::Logger;
using JsonObjectPtr = Poco::JSON::Object::Ptr;
using JsonArrayPtr = Poco::JSON::Array::Ptr;

namespace {

constexpr const char* goodyArrayKeys[] = {"bonus_content", "installers", "language_packs", "patches"};

// The parsed text, or null (logged) when it is not JSON of that kind.
template <typename Ptr>
Ptr parseTraversalText(const std::string& text) {
  try {
    return Poco::JSON::Parser().parse(text).extract<Ptr>();
  } catch (const Poco::Exception&) {
    Logger::Error("Reading generic JSON buffer failed. Buffer: {}", text);
    return {};
  }
}

JsonObjectPtr objectElement(const Poco::JSON::Array& array, unsigned index) {
  auto element = array.getObject(index);
  if (!element) throw Poco::BadCastException("the element is not an object");
  return element;
}

// An id of the store's lists: an unsigned 64-bit number (a text of digits converts too).
ProductId listedProductId(const Poco::JSON::Array& array, unsigned index) {
  return ProductId(objectElement(array, index)->get("id").convert<Poco::UInt64>());
}

bool isGoody(const ProductId& productId, const std::string& goodyId, const ExtrasId& extrasId) {
  return productId == extrasId.productId() && fundamentals::string_algorithms::trim(goodyId) == extrasId.goodyId();
}

fundamentals::Optional<JsonObjectPtr> findGoodyObject(const ProductId& productId, const ExtrasId& extrasId,
                                                      const Poco::JSON::Object& downloads) {
  if (const auto bonus = downloads.getArray("bonus_content")) {
    for (unsigned index = 0; index < bonus->size(); ++index) {
      auto element = objectElement(*bonus, index);
      const auto id = json::extractField<std::uint32_t>("bonus-id", *element, "id");
      if (isGoody(productId, std::to_string(id), extrasId)) return element;
    }
  }
  for (const char* key : {"installers", "language_packs", "patches"}) {
    const auto goodies = downloads.getArray(key);
    if (!goodies) continue;
    for (unsigned index = 0; index < goodies->size(); ++index) {
      auto element = objectElement(*goodies, index);
      if (isGoody(productId, json::extractField<std::string>(key, *element, "id"), extrasId)) return element;
    }
  }
  return fundamentals::nullopt;
}

bool arrayContainsGoody(const Poco::JSON::Object& downloads, const ProductId& productId, const ExtrasId& extrasId,
                        const char* key) {
  const auto goodies = downloads.getArray(key);
  if (!goodies) return false;
  for (unsigned index = 0; index < goodies->size(); ++index) {
    const auto element = objectElement(*goodies, index);
    const auto id = element->get("id").isInteger()
                        ? std::to_string(json::extractField<std::uint32_t>("goody-id", *element, "id"))
                        : json::extractField<std::string>("goody-id", *element, "id");
    if (isGoody(productId, id, extrasId)) return true;
  }
  return false;
}

bool downloadsContainGoody(const Poco::JSON::Object& downloads, const ProductId& productId, const ExtrasId& extrasId) {
  return std::any_of(std::begin(goodyArrayKeys), std::end(goodyArrayKeys),
                     [&](const char* key) { return arrayContainsGoody(downloads, productId, extrasId, key); });
}

// The text parsed as JSON of the pointer's kind; `TracedError` with `failure` otherwise.
template <typename Ptr>
Ptr parsedOrThrow(const std::string& text, const char* failure) {
  Ptr parsed;
  try {
    json::JsonSerializer::readFromBuffer(parsed, text);
  } catch (const std::exception&) {}
  if (!parsed) throw TracedError(failure);
  return parsed;
}

JsonObjectPtr baseDownloads(const ProductDetails& details) {
  return parsedOrThrow<JsonObjectPtr>(*details.downloads, "Failed to extract goody download data.");
}

JsonArrayPtr dlcDownloadsArray(const ProductDetails& details) {
  return parsedOrThrow<JsonArrayPtr>(*details.dlcDownloads, "Failed to extract goody download DLC data.");
}

// One expanded DLC: its id and its downloads object.
std::pair<ProductId, JsonObjectPtr> dlcWithDownloads(const Poco::JSON::Array& dlcs, unsigned index) {
  const auto dlc = dlcs.getObject(index);
  const auto downloads = dlc ? dlc->getObject("downloads") : JsonObjectPtr();
  if (!downloads) throw TracedError("Failed to extract goody download DLC missing downloads.");
  return {ProductId(json::extractField<std::string>("dlcId", *dlc, "id")), downloads};
}

}  // namespace

namespace product_details_traversal {

std::vector<ProductId> findDlCs(const ProductDetails& details) {
  if (!details.dlcs) {
    Logger::Debug("Product details for productId {} does not contain \"dlcs\" object. ", details.productId);
    return {};
  }
  const auto dlcs = details.asJson()->getObject("dlcs");
  const auto products = dlcs ? dlcs->getArray("products") : JsonArrayPtr();
  // A "products" member that is not a list counts as missing.
  if (!products) {
    Logger::Debug("Product details for productId {} does not contain \"products\" object.", details.productId);
    return {};
  }
  std::vector<ProductId> ids;
  for (unsigned index = 0; index < products->size(); ++index) {
    try {
      ids.push_back(listedProductId(*products, index));
    } catch (const Poco::Exception& error) {
      Logger::ExceptionInfo(error, "An exception occurred while getting DLC list for {}.", details.productId);
    }
  }
  return ids;
}

std::vector<ProductId> relatedProducts(const ProductDetails& details) {
  if (!details.relatedProducts) {
    Logger::Debug("Product details for productId {} does not contain \"related_products\" object. ", details.productId);
    return {};
  }
  std::vector<ProductId> ids;
  try {
    const auto related = details.asJson()->getArray("related_products");
    if (!related) throw Poco::BadCastException("\"related_products\" is not an array");
    for (unsigned index = 0; index < related->size(); ++index) {
      try {
        ids.push_back(listedProductId(*related, index));
      } catch (const Poco::Exception& error) {
        Logger::ExceptionInfo(error, "An exception occurred while checking related product ownership for {}.",
                              details.productId);
      }
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "An exception occurred while checking related product list for {}.",
                             details.productId);
  }
  return ids;
}

JsonObjectPtr findObjectForExtras(const ProductDetails& details, const ProductId& baseProductId,
                                  const ProductId& productId, const ExtrasId& extrasId) {
  if (productId == baseProductId) {
    try {
      const auto downloads = details.asJson()->getObject("downloads");
      if (!downloads) {
        Logger::Warning(
            "Could not traverse product details for id: '{}', extras id: '{}': details have no 'downloads' field.",
            baseProductId, extrasId.goodyId());
        return {};
      }
      return internals::traverseObjectForExtras(extrasId.goodyId(), downloads);
    } catch (const Poco::Exception& error) {
      Logger::ExceptionWarning(error, "Could not traverse product details for id: '{}', extras id: '{}'.",
                               baseProductId, extrasId.goodyId());
      return {};
    }
  }
  try {
    const auto dlcs = details.dlcDownloads ? parseTraversalText<JsonArrayPtr>(*details.dlcDownloads) : JsonArrayPtr();
    if (!dlcs) {
      Logger::Warning("Can't find dlc extra object {}/{} in product details for {} - dlcDownloads_ is empty", productId,
                      extrasId, details.productId);
      return {};
    }
    for (unsigned index = 0; index < dlcs->size(); ++index) {
      const auto dlc = dlcs->getObject(index);
      if (dlc && dlc->has("id") && dlc->get("id").convert<std::string>() == productId.str()) {
        return internals::traverseObjectForExtras(extrasId.goodyId(), dlc);
      }
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not traverse product details for id: '{}', extras id: '{}'.", productId,
                             extrasId);
  }
  return {};
}

GoodyInfo extractGoodyInfo(const ProductDetails& details, const ExtrasId& extrasId) {
  if (!details.downloads) throw TracedError("Cannot find goody download data when it's missing.");
  auto goody = findGoodyObject(details.productId, extrasId, *baseDownloads(details));
  fundamentals::Optional<ProductId> dlcId;
  if (!goody && details.dlcDownloads) {
    const auto dlcs = dlcDownloadsArray(details);
    for (unsigned index = 0; index < dlcs->size() && !goody; ++index) {
      auto [id, downloads] = dlcWithDownloads(*dlcs, index);
      goody = findGoodyObject(id, extrasId, *downloads);
      if (goody) dlcId = id;
    }
  }
  if (!goody) {
    throw TracedError(fmt::format("Failed to find the goody for product '{}' - '{}'.", details.productId, extrasId));
  }
  const auto& object = **goody;
  const bool numericFileIds = object.has("type");
  GoodyInfo info;
  info.name = json::extractField<std::string>("goody-name", object, "name");
  const auto files = json::extractArray("goody-files", object, "files");
  for (unsigned index = 0; index < files->size(); ++index) {
    const auto file = objectElement(*files, index);
    info.fileIds.push_back(numericFileIds
                               ? std::to_string(json::extractField<std::uint32_t>("files-int-id", *file, "id"))
                               : json::extractField<std::string>("files-str-id", *file, "id"));
  }
  info.totalSize = json::extractOptionalField<std::uint64_t>("goody-size", object, "total_size");
  info.dlcId = dlcId;
  return info;
}

bool baseProductContainsGoody(const ProductDetails& details, const ExtrasId& extrasId) {
  if (!details.downloads) return false;
  return downloadsContainGoody(*baseDownloads(details), details.productId, extrasId);
}

bool dlcsContainGoody(const ProductDetails& details, const ExtrasId& extrasId) {
  if (!details.dlcDownloads) return false;
  const auto dlcs = dlcDownloadsArray(details);
  for (unsigned index = 0; index < dlcs->size(); ++index) {
    const auto [id, downloads] = dlcWithDownloads(*dlcs, index);
    if (downloadsContainGoody(*downloads, id, extrasId)) return true;
  }
  return false;
}

namespace internals {

JsonObjectPtr traverseObjectForExtras(const std::string& goodyId, const JsonObjectPtr& object) {
  try {
    if (!object) throw Poco::NullPointerException("no object to traverse");
    std::vector<std::string> names;
    object->getNames(names);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      if (const auto array = object->getArray(name)) {
        for (unsigned index = 0; index < array->size(); ++index) {
          auto element = objectElement(*array, index);
          if (element->has("id") && json::extractField<std::string>("inner traverse", *element, "id") == goodyId) {
            return element;
          }
          if (auto found = traverseObjectForExtras(goodyId, element)) return found;
        }
      } else if (auto member = object->getObject(name)) {
        if (member->has("id") && json::extractField<std::string>("outer traverse", *member, "id") == goodyId) {
          return member;
        }
        if (auto found = traverseObjectForExtras(goodyId, member)) return found;
      }
    }
  } catch (const std::exception& error) {
    Logger::Warning("Could not traverse product details for id: '{}'. {}", goodyId, error.what());
  }
  return {};
}

}  // namespace internals

}  // namespace product_details_traversal

std::map<std::string, fundamentals::language::Language> productAvailableLanguages(const ProductDetails& details) {
  std::map<std::string, fundamentals::language::Language> languages;
  const auto names =
      details.availableLanguages ? parseTraversalText<JsonObjectPtr>(*details.availableLanguages) : JsonObjectPtr();
  if (!names) return languages;
  std::vector<std::string> codes;
  names->getNames(codes);
  std::sort(codes.begin(), codes.end());
  for (const auto& code : codes) {
    const auto value = names->get(code);
    if (!value.isString()) throw Poco::BadCastException("the language name of '" + code + "' is not a text");
    const auto display = value.convert<std::string>();
    try {
      languages.emplace(display, fundamentals::language::Language(code));
    } catch (const std::exception& error) {
      Logger::Warning("Failed to add language '{}' ({}) for product '{}': {}", display, code, details.productId,
                      error.what());
    }
  }
  return languages;
}

}  // namespace tavrel::website_data_legacy
