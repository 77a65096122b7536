#pragma once
// The page message that carries product details to a page: "ProductDetailsUpdate" with
// "Values", each record's JSON object in the given order.
//
//   sender.publishToJs(buildProductDetailsUpdate(details));

#include <deque>
#include <string>

#include "website_data_legacy/product_details.h"

namespace tavrel::website_data_legacy {

std::string buildProductDetailsUpdate(const std::deque<ProductDetails>& details);

}  // namespace tavrel::website_data_legacy
