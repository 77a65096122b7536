#pragma once
// Thin statements of the database library into which SQL text is streamed. Bindings
// (`use`, `bind`), extractions (`into`) and immediate execution (`now`) are the library's.
// Neither statement executes by itself, nor takes the write lock: a writer holds it through
// `DatabaseSession::lockWrite` or a `DatabaseSessionLockGuard` when it needs it.
//
//   using namespace Poco::Data::Keywords;
//   std::uint32_t version = 0;
//   ReadStatement(session) >> "SELECT version FROM DBInfo;", into(version), now;
//   WriteStatement(session) << "DELETE FROM Users WHERE id=?;", use(id), now;

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Statement.h>

namespace tavrel::sql_fundamentals {

class DatabaseSession;

class DatabaseStatement : private Poco::Data::Statement {
public:
  explicit DatabaseStatement(DatabaseSession& session);
  virtual ~DatabaseStatement();

  using Poco::Data::Statement::operator, ;

  // The rows of the executed statement.
  Poco::Data::RecordSet records() const;

protected:
  void appendSql(const char* sql);
  void appendSql(const std::string& sql);

private:
  DatabaseSession& session_;
};

class ReadStatement : public DatabaseStatement {
public:
  using DatabaseStatement::DatabaseStatement;
  ReadStatement& operator>>(const char* sql);
  ReadStatement& operator>>(const std::string& sql);
};

class WriteStatement : public DatabaseStatement {
public:
  using DatabaseStatement::DatabaseStatement;
  WriteStatement& operator<<(const char* sql);
  WriteStatement& operator<<(const std::string& sql);
};

}  // namespace tavrel::sql_fundamentals
