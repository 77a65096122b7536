#pragma once
// The statements every part of a product's configuration runs on its rows, keyed by one
// product id column. Table and column names are the records' own constants, never input.
//
//   if (internals::hasProductRows(session, "OverlayConfiguration", "productId", productId)) ...
//   internals::deleteProductRowsWith(session, "OverlayConfigurationFlags", "productId", productId, "flag", flags);

#include <string_view>
#include <vector>

#include <Poco/Data/Binding.h>

namespace tavrel::fundamentals {
class ProductId;
}

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::product_management::internals {

bool hasProductRows(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                    const fundamentals::ProductId& productId);
void deleteProductRows(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                       const fundamentals::ProductId& productId);
// One statement deleting the product's rows whose `valueColumn` holds one of `values`; nothing
// for no values.
void deleteProductRowsWith(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                           const fundamentals::ProductId& productId, std::string_view valueColumn,
                           const std::vector<Poco::Data::AbstractBinding::Ptr>& values);

}  // namespace tavrel::product_management::internals
