#include "sql_fundamentals/database_statement.h"

#include "sql_fundamentals/database_session.h"

namespace tavrel::sql_fundamentals {

DatabaseStatement::DatabaseStatement(DatabaseSession& session)
    : Poco::Data::Statement(static_cast<Poco::Data::Session&>(session)), session_(session) {}

DatabaseStatement::~DatabaseStatement() = default;

Poco::Data::RecordSet DatabaseStatement::records() const {
  return Poco::Data::RecordSet(static_cast<const Poco::Data::Statement&>(*this));
}

void DatabaseStatement::appendSql(const char* sql) { Poco::Data::Statement::operator<<(sql); }

void DatabaseStatement::appendSql(const std::string& sql) { Poco::Data::Statement::operator<<(sql); }

ReadStatement& ReadStatement::operator>>(const char* sql) {
  appendSql(sql);
  return *this;
}

ReadStatement& ReadStatement::operator>>(const std::string& sql) {
  appendSql(sql);
  return *this;
}

WriteStatement& WriteStatement::operator<<(const char* sql) {
  appendSql(sql);
  return *this;
}

WriteStatement& WriteStatement::operator<<(const std::string& sql) {
  appendSql(sql);
  return *this;
}

}  // namespace tavrel::sql_fundamentals
