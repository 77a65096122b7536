#include "content_system/product_information_parsing.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "content_system/raw_product_information.h"
#include "content_system_base/content_system_errors.h"
#include "content_system_base/manifest_fields.h"
#include "json/json_error.h"
#include "json/object.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

using content_system_base::ManifestParsingError;
using fundamentals::ProductId;
using fundamentals::language::Language;
using service_library::Logger;

void createAvailableLanguagesList(std::set<Language>& languages) {
  if (languages.size() > 1) languages.erase(Language::NeutralLanguage);
}

namespace internals {
namespace {

using ParsedLanguages = AvailableProductLanguages::Languages;

// Entries of an array of objects; a null entry throws `ManifestParsingError` with `nullMessage`.
template <typename Visit>
void forEachProductEntry(const json::Array<json::Object>& entries, const char* nullMessage, Visit visit) {
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (entries.underlying().get(static_cast<unsigned>(index)).isEmpty()) throw ManifestParsingError(nullMessage);
    visit(entries.at(index));
  }
}

template <typename Build>
AvailableProductLanguages availableLanguagesOrParsingError(Build build) {
  try {
    return build();
  } catch (const ManifestParsingError&) {
    throw;
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError("Failed to create the available game versions.", cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError("Failed to create the available game versions.", cause);
  }
}

json::Object gen1Product(const RawProductInformation& raw) { return raw.manifest.get<json::Object>("product"); }

}  // namespace

namespace generation1 {

std::set<Language> depotLanguages(const Poco::JSON::Object& depot) {
  if (!depot.has("languages")) return {Language::NeutralLanguage};
  std::set<Language> languages;
  for (const auto& name : json::Object(depot).get<std::vector<std::string>>("languages", "Depot object")) {
    languages.insert(name == "Neutral" ? Language::NeutralLanguage : Language::fromEnglishNameGeneration1(name));
  }
  return languages;
}

AvailableProductLanguages createAvailableProductLanguages(const RawProductInformation& raw) {
  return availableLanguagesOrParsingError([&] {
    ParsedLanguages languages;
    for (std::size_t index = 0; index < raw.depots.size(); ++index) {
      const auto depot = raw.depots.at(index);
      if (depot.has("redist")) continue;
      if (!depot.has("gameIDs")) throw ManifestParsingError("Missing key 'gameIDs'.");
      const bool listsLanguages = !depot.isNull("languages") && depot.underlying().isArray("languages");
      for (const auto& id : depot.get<std::vector<std::string>>("gameIDs", "Depot object")) {
        auto& product = languages[ProductId(id)];
        if (listsLanguages) {
          for (const auto& name : depot.get<std::vector<std::string>>("languages", "Depot object")) {
            product.insert(Language::fromEnglishNameGeneration1(name));
          }
          createAvailableLanguagesList(product);
        } else {
          product.insert(Language::NeutralLanguage);
        }
      }
    }
    const auto base = gen1Product(raw).get<std::string>("rootGameID", "Game manifest");
    return AvailableProductLanguages(ProductId(base), raw.buildId, std::move(languages));
  });
}

ProductNames parseProductNames(const RawProductInformation& raw) {
  const auto product = gen1Product(raw);
  product.verifyHasKey<ManifestParsingError>("gameIDs", "Game manifest");
  ProductNames names;
  forEachProductEntry(product.get<json::Array<json::Object>>("gameIDs"), "Null value inside 'gameIDs' array.",
                      [&](const json::Object& entry) {
                        entry.verifyHasKey<ManifestParsingError>("gameID", "Product object");
                        entry.verifyHasKey<ManifestParsingError>("name", "Product object");
                        const auto name = entry.get<json::Object>("name", "Product object");
                        const auto keys = name.keys();
                        if (keys.size() != 1) throw ManifestParsingError("More product names than 1");
                        if (keys.front() != "en" && keys.front() != "Neutral") {
                          throw ManifestParsingError("Code different than 'en' or neutral");
                        }
                        names.try_emplace(ProductId(entry.get<std::string>("gameID")),
                                          name.get<std::string>(keys.front()));
                      });
  return names;
}

std::set<ProductId> parseDlcProducts(const ProductId& base, const RawProductInformation& raw) {
  const auto product = gen1Product(raw);
  product.verifyHasKey<ManifestParsingError>("gameIDs", "Game DLC manifest");
  std::set<ProductId> dlcs;
  forEachProductEntry(product.get<json::Array<json::Object>>("gameIDs"), "Null value inside 'gameIDs' DLC array.",
                      [&](const json::Object& entry) {
                        entry.verifyHasKey<ManifestParsingError>("gameID", "Product DLC object");
                        ProductId id(entry.get<std::string>("gameID"));
                        if (id != base) dlcs.insert(std::move(id));
                      });
  return dlcs;
}

bool parseDisableSync(const RawProductInformation& raw) {
  try {
    const auto product = gen1Product(raw);
    if (!product.has("disableSync")) return false;
    if (product.underlying().isNull("disableSync")) throw json::JsonError("'disableSync' is null.");
    return product.get<bool>("disableSync");
  } catch (const json::JsonError& cause) {
    throw ManifestParsingError("Failed to parse disable sync.", cause);
  } catch (const Poco::Exception& cause) {
    throw ManifestParsingError("Failed to parse disable sync.", cause);
  }
}

}  // namespace generation1

namespace generation2 {

AvailableProductLanguages createAvailableProductLanguages(const RawProductInformation& raw) {
  return availableLanguagesOrParsingError([&] {
    ParsedLanguages languages;
    for (std::size_t index = 0; index < raw.depots.size(); ++index) {
      const auto depot = raw.depots.at(index);
      json::verifyFieldNotNull("Product item", depot, "productId");
      const ProductId productId(depot.get<std::string>("productId"));
      auto& product = languages[productId];
      if (depot.isNull("languages") || !depot.underlying().isArray("languages")) {
        product.insert(Language::NeutralLanguage);
        continue;
      }
      for (const auto& code : depot.get<std::vector<std::string>>("languages", "Depot object")) {
        try {
          product.insert(Language(code));
          createAvailableLanguagesList(product);
        } catch (const fundamentals::language::UnknownLanguageError&) {
          Logger::Warning("Failed to add language '{}' for product '{}': unknown language", code, productId.str());
        }
      }
    }
    json::verifyFieldNotNull("Game manifest", raw.manifest, "baseProductId");
    const ProductId base(raw.manifest.get<std::string>("baseProductId"));
    return AvailableProductLanguages(base, raw.buildId, std::move(languages));
  });
}

ProductNames parseProductNames(const RawProductInformation& raw) {
  json::verifyFieldNotNull("Game manifest", raw.manifest, "products");
  ProductNames names;
  forEachProductEntry(raw.manifest.get<json::Array<json::Object>>("products"), "Null value inside 'products' array.",
                      [&](const json::Object& entry) {
                        json::verifyFieldNotNull("Product object", entry, "productId");
                        json::verifyFieldNotNull("Product object", entry, "name");
                        names.try_emplace(ProductId(entry.get<std::string>("productId")),
                                          entry.get<std::string>("name"));
                      });
  return names;
}

std::set<ProductId> parseDlcProducts(const ProductId& base, const RawProductInformation& raw) {
  json::verifyFieldNotNull("Game manifest for DLC products", raw.manifest, "products");
  std::set<ProductId> dlcs;
  forEachProductEntry(raw.manifest.get<json::Array<json::Object>>("products"), "Null value inside 'products' array.",
                      [&](const json::Object& entry) {
                        json::verifyFieldNotNull("Product DLC object", entry, "productId");
                        ProductId id(entry.get<std::string>("productId"));
                        if (id != base) dlcs.insert(std::move(id));
                      });
  return dlcs;
}

}  // namespace generation2
}  // namespace internals
}  // namespace tavrel::content_system
