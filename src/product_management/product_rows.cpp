#include "product_management/product_rows.h"

#include <fmt/format.h>

#include "fundamentals/product_id.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/statement_slices.h"

namespace tavrel::product_management::internals {

namespace keywords = Poco::Data::Keywords;

bool hasProductRows(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                    const fundamentals::ProductId& productId) {
  Poco::Int64 count = 0;
  sql_fundamentals::ReadStatement(session) >>
      fmt::format("SELECT COUNT(*) FROM (SELECT 1 FROM {} WHERE {} = :productId LIMIT 1);", table, column),
      keywords::bind(productId.asNumber(), "productId"), keywords::into(count), keywords::now;
  return count != 0;
}

void deleteProductRows(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                       const fundamentals::ProductId& productId) {
  sql_fundamentals::WriteStatement(session) << fmt::format("DELETE FROM {} WHERE {} = :productId;", table, column),
      keywords::bind(productId.asNumber(), "productId"), keywords::now;
}

void deleteProductRowsWith(sql_fundamentals::DatabaseSession& session, std::string_view table, std::string_view column,
                           const fundamentals::ProductId& productId, std::string_view valueColumn,
                           const std::vector<Poco::Data::AbstractBinding::Ptr>& values) {
  if (values.empty()) return;
  sql_fundamentals::WriteStatement removal(session);
  removal << fmt::format("DELETE FROM {} WHERE {} = ? AND {} IN ({});", table, column, valueColumn,
                         sql_fundamentals::internals::repeatedPlaceholders("?", values.size())),
      keywords::bind(productId.asNumber());
  for (const auto& value : values) removal, value;
  removal, keywords::now;
}

}  // namespace tavrel::product_management::internals
