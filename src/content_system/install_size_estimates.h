#pragma once
// How much an installation takes per language, from the depot sizes of a build's repository
// manifest alone (no depot manifest is fetched): the sum of the sizes and of the compressed sizes
// of the depots the product and the chosen DLCs install, neutral depots counted in every language.
//
//   const auto sizes = generation1::estimateSizesForDepots(productId, dlcs, raw.depots);
//   for (const auto& [language, totals] : sizes) show(language, totals.first, totals.second);
//
// Malformed depot values throw `ManifestParsingError` "Failed to estimate sizes per language".

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "fundamentals/language.h"
#include "fundamentals/product_id.h"
#include "json/object.h"

namespace tavrel::content_system::internals {

class DependencyDepot;
class ProductDepot;

// Per language: total size and total compressed size, in bytes.
using SizesPerLanguage = std::map<fundamentals::language::Language, std::pair<std::uint64_t, std::uint64_t>>;

namespace generation1 {
// Generation-1 depots have no compressed size: both totals are the sizes.
SizesPerLanguage estimateSizesForDepots(const fundamentals::ProductId& productId,
                                        const std::set<fundamentals::ProductId>& dlcs,
                                        const json::Array<json::Object>& depots);
}  // namespace generation1

namespace generation2 {
// Counts depots for the running system and word size; the dependency depots' sizes are added to
// every language counted.
SizesPerLanguage estimateSizesForDepots(const fundamentals::ProductId& productId,
                                        const std::set<fundamentals::ProductId>& dlcs,
                                        const std::vector<ProductDepot>& depots,
                                        const std::vector<DependencyDepot>& dependencies);
}  // namespace generation2

}  // namespace tavrel::content_system::internals
