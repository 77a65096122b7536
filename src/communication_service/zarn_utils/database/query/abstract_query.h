#pragma once
// The engine under every query of the service's databases. A query builds its SQL text step by
// step, with a "?" for every value and the values kept beside the text in the same order, and
// runs it on its `Database`. Failures are logged with SQLite's message and reported as false;
// nothing leaves `Execute` as an exception.
//
// A text may hold several statements, cut at the ";" outside single-quoted literals; each takes
// the next values for its own "?" marks. The first statement that fails ends the run with false,
// so a schema script never half-succeeds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/database/query/sql_value.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class ILoggerRoot;
}

namespace zarn::db {

class Database;

enum DatabaseOperationResultCode : std::int32_t {
  DATABASE_OPERATION_RESULT_CODE_SUCCESS = 0,
  DATABASE_OPERATION_RESULT_CODE_FAILURE = 20,
};

// Column name -> the reader that puts the column's value (absent for NULL) into a record.
template <typename T>
using ColumnReaderRegistry =
    std::map<std::string, std::function<DatabaseOperationResultCode(const std::optional<std::string>&, T&)>>;

// Statement separators: each ";" outside single-quoted literals.
class SqlStatementSeparatorFinder {
public:
  // The position of the next separator at or after `start`, or npos.
  std::size_t Find(const std::string& text, std::size_t start) const;
  // The trimmed, non-empty statements of a text.
  std::vector<std::string> Split(const std::string& text) const;
};

class AbstractQuery {
public:
  using RowValues = std::vector<std::optional<std::string>>;
  using ColumnNames = std::vector<std::string>;
  using RowReader = std::function<void(const RowValues& values, const ColumnNames& names)>;

  AbstractQuery(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& contextName,
                std::shared_ptr<Database> database);
  // Same text and values so far; further building changes the copy only.
  AbstractQuery(const AbstractQuery& other);
  AbstractQuery& operator=(const AbstractQuery&) = delete;
  virtual ~AbstractQuery();

  virtual bool Execute();
  // The SQL text, with "?" where values go.
  virtual std::string ToString() const;
  // Rows changed by the last successful `Execute`.
  virtual std::int32_t GetCountOfModifiedRows() const { return modifiedRows_; }

  // Single quotes doubled, for SQL texts that the program itself writes.
  static std::string EscapeString(const std::string& text);

protected:
  struct Statement {
    std::string text;
    std::vector<SqlValue> values;
  };

  // The text and its values as they are to run.
  virtual Statement BuildStatement() const;
  bool ExecuteImpl(const RowReader& rowReader);
  void Append(const std::string& text) { text_ += text; }
  void AppendValues(const std::vector<SqlValue>& values) {
    values_.insert(values_.end(), values.begin(), values.end());
  }
  void SetResponseReader(RowReader reader) { responseReader_ = std::move(reader); }
  const ContextLogger& GetLogger() const { return logger_; }

private:
  bool ExecuteStatement(const std::string& statement, const std::vector<SqlValue>& values, std::size_t& nextValue,
                        const RowReader& rowReader);

  ContextLogger logger_;
  std::shared_ptr<Database> database_;
  std::string text_;
  std::vector<SqlValue> values_;
  RowReader responseReader_;
  std::int32_t modifiedRows_ = 0;
};

}  // namespace zarn::db
