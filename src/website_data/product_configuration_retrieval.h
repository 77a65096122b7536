#pragma once
// Where a game's product configuration comes from: a local override in the global configuration
// file, a copy in the product database that is still fresh, or a new copy from the remote
// configuration service, which is then stored. A stale copy is still used when the service
// cannot be reached.
//
//   ProductConfigurationRetrieval retrieval(sender, abortSignal);
//   TavrelDb db("launch");
//   const auto configuration = retrieval.retrieve(db.session(), productId, gameClientId);
//   if (configuration.isOverlaySupported()) ...
//
// A stored copy is fresh while it is younger than the remote configuration's
// "productConfiguration" interval (seven days by default). Calls block on the service.

#include <string>

#include "fundamentals/product_id.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::product_management {
class ProductConfiguration;
}  // namespace tavrel::product_management

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::website_data {

class ProductConfigurationRetrieval {
public:
  // Both must outlive the retrieval.
  ProductConfigurationRetrieval(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal);

  // Throws what the remote fetch throws when no usable copy exists.
  product_management::ProductConfiguration retrieve(sql_fundamentals::DatabaseSession& session,
                                                    const fundamentals::ProductId& productId,
                                                    const std::string& clientId);
  // Fetches the configuration of this system and stores it unless the fetch was aborted; a
  // failed store is logged and the fetched copy returned.
  product_management::ProductConfiguration fetchAndSerialize(sql_fundamentals::DatabaseSession& session,
                                                             const fundamentals::ProductId& productId,
                                                             const std::string& clientId);

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abortSignal_;
};

}  // namespace tavrel::website_data
