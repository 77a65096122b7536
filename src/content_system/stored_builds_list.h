#pragma once
// The builds list of a product as the product database keeps it ("Builds"), for the pages.
//
//   const auto builds = content_system::storedBuildsListJson(session, productId);

#include <Poco/JSON/Object.h>

#include "fundamentals/product_id.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::content_system {

// The stored list's JSON object; throws `TracedError` when none is stored or it is not an
// object, and passes database errors through.
Poco::JSON::Object::Ptr storedBuildsListJson(sql_fundamentals::DatabaseSession& session,
                                             const fundamentals::ProductId& productId);

}  // namespace tavrel::content_system
