#pragma once
// The older product details cached in the product database, one row set per product, language
// and environment: `LimitedDetails` holds the basic members, `Details` the extended ones, and the
// view `[Product Details View]` joins them. Reads, counts and removals see only the rows of the
// environment the process runs in; the stored time is kept in whole minutes.
//
//   TavrelDb db("store details");
//   db.session() << details;                                  // write lock, retried while locked
//   if (hasProductDetails(db.session(), id, language)) {
//     auto stored = storedProductDetails(db.session(), id, language);
//   }
//   removeProductDetailsOlderThan(db.session(), cutOff);

#include <string>

#include "fundamentals/language.h"
#include "fundamentals/product_id.h"
#include "website_data_legacy/product_details.h"

namespace Poco::Data {
class Row;
class Session;
}  // namespace Poco::Data

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::website_data_legacy {

// Writes the record (a game only: other types are skipped with a warning). The `Details` row is
// written only when the record has extended members. Throws `GeneralDatabaseError`. Through a
// `DatabaseSession` it holds the write lock and is retried while the database is locked.
Poco::Data::Session& operator<<(Poco::Data::Session& session, const ProductDetails& details);
// Reads the record of the `productId` and `language` the argument holds; throws
// `GeneralDatabaseError`, also when there is no row.
Poco::Data::Session& operator>>(Poco::Data::Session& session, ProductDetails& details);
// Replaces the record by the row, keeping its own id and language.
const Poco::Data::Row& operator>>(const Poco::Data::Row& row, ProductDetails& details);

ProductDetails storedProductDetails(sql_fundamentals::DatabaseSession& session,
                                    const fundamentals::ProductId& productId,
                                    const fundamentals::language::Language& language);
// The same inside a transaction of its own.
ProductDetails storedProductDetails(const fundamentals::ProductId& productId,
                                    const fundamentals::language::Language& language, const std::string& callerName);

bool hasProductDetails(sql_fundamentals::DatabaseSession& session, const fundamentals::ProductId& productId,
                       const fundamentals::language::Language& language);
bool hasProductDetails(const fundamentals::ProductId& productId, const fundamentals::language::Language& language);

// Deletes the current environment's rows stored before the cut-off (strictly, in minutes);
// returns how many went.
int removeProductDetailsOlderThan(sql_fundamentals::DatabaseSession& session, ProductDetails::TimePoint cutOff);

}  // namespace tavrel::website_data_legacy
