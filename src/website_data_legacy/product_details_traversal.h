#pragma once
// Reading the lists that an older product details record keeps as JSON text: the ids of its
// DLCs and related products, the object of one extra (a goody) of the product or of one of its
// DLCs, the facts needed to download a goody, and the languages the product is offered in.
//
//   for (const auto& dlc : product_details_traversal::findDlCs(details)) ...
//   const auto goody = product_details_traversal::extractGoodyInfo(details, ExtrasId(id, "1234"));
//   const auto languages = productAvailableLanguages(details);     // display text -> language
//
// The functions never change the record. Ids are unsigned 64-bit product ids.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <Poco/SharedPtr.h>

#include "client_base/extras_id.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "website_data_legacy/product_details.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::website_data_legacy {

namespace product_details_traversal {

struct GoodyInfo {
  std::string name;
  std::vector<std::string> fileIds;
  fundamentals::Optional<std::uint64_t> totalSize;
  // Set when the goody belongs to one of the product's DLCs.
  fundamentals::Optional<fundamentals::ProductId> dlcId;
};

// In array order, duplicates kept; elements that cannot be read are logged and left out.
std::vector<fundamentals::ProductId> findDlCs(const ProductDetails& details);
std::vector<fundamentals::ProductId> relatedProducts(const ProductDetails& details);

// The goody's object in the downloads of the base product (when `productId` is the base's) or of
// the expanded DLC `productId`; null when it is not found or the search fails (logged).
Poco::SharedPtr<Poco::JSON::Object> findObjectForExtras(const ProductDetails& details,
                                                        const fundamentals::ProductId& baseProductId,
                                                        const fundamentals::ProductId& productId,
                                                        const client_base::ExtrasId& extrasId);

// Throws `TracedError` when the downloads cannot be read or the goody is not in them.
GoodyInfo extractGoodyInfo(const ProductDetails& details, const client_base::ExtrasId& extrasId);
bool baseProductContainsGoody(const ProductDetails& details, const client_base::ExtrasId& extrasId);
bool dlcsContainGoody(const ProductDetails& details, const client_base::ExtrasId& extrasId);

namespace internals {
// Depth first, members in name order; the root's own "id" is not compared.
Poco::SharedPtr<Poco::JSON::Object> traverseObjectForExtras(const std::string& goodyId,
                                                            const Poco::SharedPtr<Poco::JSON::Object>& object);
}  // namespace internals

}  // namespace product_details_traversal

// Display text -> language; codes outside the language table are logged and left out.
std::map<std::string, fundamentals::language::Language> productAvailableLanguages(const ProductDetails& details);

}  // namespace tavrel::website_data_legacy
