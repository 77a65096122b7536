#pragma once
// A store product's own client credentials (client id and secret), kept per product and
// environment in the product database's "ProductAuthorizations" table. The product's remote
// configuration requests and its cloud-save synchronisation use the pair.
//
//   db.session() << ProductAuthorization(productId, clientId, clientSecret, now);   // Inserted / Updated
//   if (auto authorization = tryLoadAuthorisedProduct(db.session(), productId)) {
//     if (!authorization->isExpired()) use(authorization->clientId(), authorization->clientSecret());
//   }
//
// Every operation works on the row of the environment the process runs in
// (`EnvironmentSettings::IsProduction` at the moment of the call); the other environment's row
// is never read or changed. The secret is kept encrypted in the table and is masked in every
// text form of the record.

#include <chrono>
#include <iosfwd>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::website_data {

class ProductAuthorization : public sql_fundamentals::Entity {
public:
  using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

  // Empty client id and secret, made now.
  explicit ProductAuthorization(fundamentals::ProductId productId);
  ProductAuthorization(fundamentals::ProductId productId, std::string clientId, std::string clientSecret,
                       TimePoint createdAt);

  const fundamentals::ProductId& productId() const { return productId_; }
  const std::string& clientId() const { return clientId_; }
  const std::string& clientSecret() const { return clientSecret_; }
  TimePoint createdAt() const { return createdAt_; }

  // More than 7 days old; exactly 7 days is not expired.
  bool isExpired() const;
  bool isExpiredAt(TimePoint now) const;

  // `Retrieved` also when the environment has no row: the record then keeps its values.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // Always rewrites an existing row (`Updated`), else `Inserted`; a blank id or secret fails on
  // the table's checks. createdAt is kept to the whole second.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  // createdAt takes no part.
  friend bool operator==(const ProductAuthorization& left, const ProductAuthorization& right);
  // By the product id's text, then client id, then client secret.
  friend bool operator<(const ProductAuthorization& left, const ProductAuthorization& right);

  // "product ID=..., client ID=..., client secret=<masked>".
  std::string toString() const;

private:
  fundamentals::ProductId productId_;
  std::string clientId_;
  std::string clientSecret_;
  TimePoint createdAt_;
};

std::ostream& operator<<(std::ostream& stream, const ProductAuthorization& authorization);

// The current environment's pair of the product, or nothing (logged) when it has none or
// reading it fails. Never throws. The age is the caller's test (`isExpired`).
fundamentals::Optional<ProductAuthorization> tryLoadAuthorisedProduct(sql_fundamentals::DatabaseSession& session,
                                                                      const fundamentals::ProductId& productId);

}  // namespace tavrel::website_data

template <>
struct fmt::formatter<tavrel::website_data::ProductAuthorization> : fmt::formatter<std::string_view> {
  auto format(const tavrel::website_data::ProductAuthorization& authorization, format_context& context) const {
    return fmt::formatter<std::string_view>::format(authorization.toString(), context);
  }
};
