#pragma once
// Product-level facts read from a selected build's repository manifest: product names, the
// languages of every product of the build, the DLC ids and (generation 1) the disable-sync flag.
// Nothing here makes a request.
//
//   auto names = internals::generation2::parseProductNames(raw);          // id -> name, first wins
//   auto dlcs = internals::generation2::parseDlcProducts(baseId, raw);    // never the base id
//   auto languages = internals::generation2::createAvailableProductLanguages(raw);
//
// Missing keys and malformed entries throw `ManifestParsingError`.

#include <set>
#include <string>
#include <unordered_map>

#include "content_system/available_product_languages.h"
#include "fundamentals/language.h"
#include "fundamentals/product_id.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::content_system {

struct RawProductInformation;

// Drops the neutral language from a set that also holds another language.
void createAvailableLanguagesList(std::set<fundamentals::language::Language>& languages);

namespace internals {

using ProductNames = std::unordered_map<fundamentals::ProductId, std::string>;

namespace generation1 {
// A depot without "languages" serves the neutral language alone.
std::set<fundamentals::language::Language> depotLanguages(const Poco::JSON::Object& depot);
AvailableProductLanguages createAvailableProductLanguages(const RawProductInformation& raw);
ProductNames parseProductNames(const RawProductInformation& raw);
std::set<fundamentals::ProductId> parseDlcProducts(const fundamentals::ProductId& base,
                                                   const RawProductInformation& raw);
bool parseDisableSync(const RawProductInformation& raw);
}  // namespace generation1

namespace generation2 {
AvailableProductLanguages createAvailableProductLanguages(const RawProductInformation& raw);
ProductNames parseProductNames(const RawProductInformation& raw);
std::set<fundamentals::ProductId> parseDlcProducts(const fundamentals::ProductId& base,
                                                   const RawProductInformation& raw);
}  // namespace generation2

}  // namespace internals
}  // namespace tavrel::content_system
