#include "content_system/available_product_languages.h"

#include <Poco/Data/Session.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/language_rows.h"

namespace tavrel::content_system {

namespace keywords = Poco::Data::Keywords;

void AvailableProductLanguages::store(sql_fundamentals::DatabaseSession& session) const {
  if (productId_.empty()) {
    throw sql_fundamentals::GeneralDatabaseError("Cannot store available languages of an empty product id.");
  }
  for (const auto& [productId, languages] : languages_) {
    const std::uint64_t id = productId.asNumber();
    sql_fundamentals::WriteStatement(session) << "INSERT OR IGNORE INTO Products (id) VALUES (:productId);",
        keywords::bind(id, "productId"), keywords::now;
    for (const auto& language : languages) {
      const std::uint8_t languageId = sql_fundamentals::readLanguageId(session, language);
      Poco::Nullable<std::uint64_t> buildId;
      if (buildId_) buildId = *buildId_;
      sql_fundamentals::WriteStatement(session)
          << "INSERT OR IGNORE INTO AvailableLanguages (productId, buildId, languageId) "
             "VALUES (:productId, :buildId, :languageId);",
          keywords::bind(id, "productId"), keywords::bind(buildId, "buildId"), keywords::bind(languageId, "languageId"),
          keywords::now;
    }
  }
}

void AvailableProductLanguages::remove(sql_fundamentals::DatabaseSession& session) const {
  const std::uint64_t id = productId_.asNumber();
  const std::string owners =
      "(productId = :productId OR productId IN (SELECT id FROM Products WHERE parentId = :productId))";
  if (buildId_) {
    const std::uint64_t buildId = *buildId_;
    sql_fundamentals::WriteStatement(session)
        << "DELETE FROM AvailableLanguages WHERE " + owners + " AND buildId = :buildId;",
        keywords::bind(id, "productId"), keywords::bind(buildId, "buildId"), keywords::now;
  } else {
    sql_fundamentals::WriteStatement(session)
        << "DELETE FROM AvailableLanguages WHERE " + owners + " AND buildId IS NULL;",
        keywords::bind(id, "productId"), keywords::now;
  }
}

}  // namespace tavrel::content_system
