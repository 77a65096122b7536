#include "website_data_legacy/product_details_storage.h"

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Exception.h>

#include "fundamentals/string_algorithms.h"
#include "product_storage/tavrel_db.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/language_rows.h"

namespace tavrel::website_data_legacy {

namespace keywords = Poco::Data::Keywords;
using fundamentals::ProductId;
using fundamentals::language::Language;
using service_library::Logger;
using sql_fundamentals::GeneralDatabaseError;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

namespace {

constexpr const char* insertProductRowSql = " INSERT OR IGNORE INTO Products (id) VALUES (?); ";
constexpr const char* insertLimitedDetailsSql =
    "INSERT OR REPLACE INTO LimitedDetails (productId, languageId, is_production, stored_at, title, links, images) "
    "VALUES (?, ?, ?, ?, ?, ?, ?); ";
constexpr const char* selectLimitedDetailsIdSql =
    " SELECT id FROM LimitedDetails  WHERE productId = ? AND is_production = ? AND languageId = ?; ";
constexpr const char* insertDetailsSql =
    " INSERT OR REPLACE INTO Details  (limitedDetailsId, availableLanguages, downloads, dlcDownloads,  "
    "relatedProducts, dlcs, screenshots, videos, changelog, isPreorder, releaseDate,  description, slug, "
    "contentSystemCompatibility)  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?); ";
constexpr const char* selectDetailsViewSql =
    " SELECT * FROM [Product Details View]  WHERE productId = ? AND is_production = ? AND languageId = ?; ";
constexpr const char* countLimitedDetailsSql =
    " SELECT COUNT(*) FROM LimitedDetails  WHERE productId = ? AND is_production = ? AND languageId = ?; ";
constexpr const char* deleteOlderDetailsSql =
    "\nDELETE FROM LimitedDetails WHERE is_production = ? AND stored_at < ?;\nSELECT CHANGES();\n\t\t\t";

Poco::Int64 storedMinutes(ProductDetails::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::minutes>(time.time_since_epoch()).count();
}

// The language's row id, read on the library's own session (the stream operators get no other).
Poco::UInt8 languageRowId(Poco::Data::Session& session, const Language& language) {
  std::string code = language.code();
  Poco::Data::Statement select(session);
  select << "SELECT id FROM Languages WHERE code=?;", keywords::use(code), keywords::now;
  return Poco::Data::RecordSet(select).row(0).get(0).convert<Poco::UInt8>();
}

struct DetailsKey {
  Poco::UInt64 productId;
  Poco::UInt8 languageId;
  bool isProduction;
};

DetailsKey detailsKey(Poco::Data::Session& session, const ProductDetails& details) {
  return {details.productId.asNumber(), languageRowId(session, details.language),
          service_library::EnvironmentSettings::IsProduction()};
}

void writeProductDetails(Poco::Data::Session& session, const ProductDetails& details) {
  auto key = detailsKey(session, details);
  session << insertProductRowSql, keywords::use(key.productId), keywords::now;
  session << insertLimitedDetailsSql, keywords::use(key.productId), keywords::use(key.languageId),
      keywords::use(key.isProduction), keywords::bind(storedMinutes(details.storedAt)),
      bindNullableValue(details.title, ""), bindNullableValue(details.links, ""), bindNullableValue(details.images, ""),
      keywords::now;
  if (!details.hasExtendedProperties()) return;
  Poco::Data::Statement select(session);
  select << selectLimitedDetailsIdSql, keywords::use(key.productId), keywords::use(key.isProduction),
      keywords::use(key.languageId), keywords::now;
  auto detailsId = Poco::Data::RecordSet(select).row(0).get(0).convert<Poco::UInt64>();
  session << insertDetailsSql, keywords::use(detailsId), bindNullableValue(details.availableLanguages, ""),
      bindNullableValue(details.downloads, ""), bindNullableValue(details.dlcDownloads, ""),
      bindNullableValue(details.relatedProducts, ""), bindNullableValue(details.dlcs, ""),
      bindNullableValue(details.screenshots, ""), bindNullableValue(details.videos, ""),
      bindNullableValue(details.changelog, ""), bindNullableValue(details.isPreorder, ""),
      bindNullableValue(details.releaseDate, ""), bindNullableValue(details.description, ""),
      bindNullableValue(details.slug, ""), bindNullableValue(details.contentSystemCompatibility, ""), keywords::now;
}

void readProductDetails(Poco::Data::Session& session, ProductDetails& details) {
  auto key = detailsKey(session, details);
  Poco::Data::Statement select(session);
  select << selectDetailsViewSql, keywords::use(key.productId), keywords::use(key.isProduction),
      keywords::use(key.languageId), keywords::now;
  Poco::Data::RecordSet rows(select);
  if (rows.rowCount() == 0)
    throw GeneralDatabaseError("Product Details for " + details.productId.str() + " not found in DB.");
  rows.row(0) >> details;
}

}  // namespace

ProductDetails::ProductDetails(ProductId id, Language detailsLanguage, const Poco::Data::Row& row)
    : productId(std::move(id)),
      language(detailsLanguage),
      storedAt(sql_fundamentals::readColumn<TimePoint, std::chrono::minutes>(row, "stored_at")),
      title(readNullableColumn<std::string>(row, "title")),
      links(readNullableColumn<std::string>(row, "links")),
      images(readNullableColumn<std::string>(row, "images")),
      availableLanguages(readNullableColumn<std::string>(row, "availableLanguages")),
      downloads(readNullableColumn<std::string>(row, "downloads")),
      dlcDownloads(readNullableColumn<std::string>(row, "dlcDownloads")),
      description(readNullableColumn<std::string>(row, "description")),
      relatedProducts(readNullableColumn<std::string>(row, "relatedProducts")),
      dlcs(readNullableColumn<std::string>(row, "dlcs")),
      screenshots(readNullableColumn<std::string>(row, "screenshots")),
      videos(readNullableColumn<std::string>(row, "videos")),
      changelog(readNullableColumn<std::string>(row, "changelog")),
      isPreorder(readNullableColumn<bool>(row, "isPreorder")),
      releaseDate(readNullableColumn<std::string>(row, "releaseDate")),
      slug(readNullableColumn<std::string>(row, "slug")),
      contentSystemCompatibility(readNullableColumn<std::string>(row, "contentSystemCompatibility")) {}

Poco::Data::Session& operator<<(Poco::Data::Session& session, const ProductDetails& details) {
  if (details.productType != fundamentals::ProductType::game) {
    Logger::Warning("Skipped serializing product details of '{}' because its type is: '{}'.", details.productId,
                    fundamentals::string_algorithms::toString(details.productType));
    return session;
  }
  try {
    writeProductDetails(session, details);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Serializing product details to DB failed for " + details.productId.str() + ".", error);
  }
  return session;
}

Poco::Data::Session& operator>>(Poco::Data::Session& session, ProductDetails& details) {
  try {
    readProductDetails(session, details);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Reading product details from DB failed for " + details.productId.str() + ".", error);
  }
  return session;
}

const Poco::Data::Row& operator>>(const Poco::Data::Row& row, ProductDetails& details) {
  details = ProductDetails(details.productId, details.language, row);
  return row;
}

ProductDetails storedProductDetails(sql_fundamentals::DatabaseSession& session, const ProductId& productId,
                                    const Language& language) {
  ProductDetails details(productId, language, ProductDetails::now());
  session >> details;
  return details;
}

ProductDetails storedProductDetails(const ProductId& productId, const Language& language,
                                    const std::string& callerName) {
  product_storage::tavrel_db::TavrelDb db("storedProductDetails for " + productId.str() + "/" + language.code() + "(" +
                                          callerName + ")");
  return storedProductDetails(db.session(), productId, language);
}

bool hasProductDetails(sql_fundamentals::DatabaseSession& session, const ProductId& productId,
                       const Language& language) {
  try {
    const Poco::UInt64 product = productId.asNumber();
    const Poco::UInt8 languageId = sql_fundamentals::readLanguageId(session, language);
    const bool isProduction = service_library::EnvironmentSettings::IsProduction();
    Poco::UInt64 count = 0;
    sql_fundamentals::ReadStatement(session) >> countLimitedDetailsSql, keywords::bind(product),
        keywords::bind(isProduction), keywords::bind(languageId), keywords::into(count), keywords::now;
    return count != 0;
  } catch (const Poco::Exception& error) {
    Logger::ExceptionDebug(error, "Exception while fetching product details for {}/{} - assuming not found", productId,
                           language.code());
    return false;
  } catch (const std::exception& error) {
    throw error_handling::TracedError(
        "Exception while fetching product details for " + productId.str() + "/" + language.code(), error);
  }
}

bool hasProductDetails(const ProductId& productId, const Language& language) {
  try {
    product_storage::tavrel_db::TavrelDb db("hasProductDetails for " + productId.str() + "/" + language.code());
    return hasProductDetails(db.session(), productId, language);
  } catch (const error_handling::TracedError&) {
    throw;
  } catch (const std::exception& error) {
    throw error_handling::TracedError(
        "Exception while fetching product details for " + productId.str() + "/" + language.code(), error);
  }
}

int removeProductDetailsOlderThan(sql_fundamentals::DatabaseSession& session, ProductDetails::TimePoint cutOff) {
  try {
    const bool isProduction = service_library::EnvironmentSettings::IsProduction();
    int removed = 0;
    sql_fundamentals::WriteStatement(session) << deleteOlderDetailsSql, keywords::bind(isProduction),
        keywords::bind(storedMinutes(cutOff)), keywords::into(removed), keywords::now;
    return removed;
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Deleting product details from DB failed", error);
  }
}

}  // namespace tavrel::website_data_legacy
