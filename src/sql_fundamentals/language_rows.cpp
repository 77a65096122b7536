#include "sql_fundamentals/language_rows.h"

#include <Poco/Data/Session.h>

#include "fundamentals/language.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::sql_fundamentals {

using namespace Poco::Data::Keywords;

std::uint8_t readLanguageId(DatabaseSession& session, const fundamentals::language::Language& language) {
  std::string code = language.code();
  ReadStatement statement(session);
  statement >> "SELECT id FROM Languages WHERE code=?;", use(code), now;
  auto records = statement.records();
  return readColumn<std::uint8_t>(records.row(0), "id");
}

Poco::Data::Session& operator<<(Poco::Data::Session& session, const fundamentals::language::LanguageDetail& detail) {
  std::string name = detail.englishName();
  std::string code = detail.standardCode();
  session << "INSERT INTO Languages (name, code) VALUES (:name, :code);", use(name), use(code), now;
  return session;
}

}  // namespace tavrel::sql_fundamentals
