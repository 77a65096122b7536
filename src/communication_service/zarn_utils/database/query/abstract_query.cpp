#include "communication_service/zarn_utils/database/query/abstract_query.h"

#include <sqlite3.h>

#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn::db {

namespace {

constexpr std::size_t kLongestLoggedStatement = 998;
// A statement whose schema keeps changing under it is given up after this many preparations.
constexpr int kSchemaChangeAttempts = 10;

}  // namespace

int SqlValue::Bind(sqlite3_stmt* statement, int index) const {
  if (const auto* number = std::get_if<std::int64_t>(&value_)) return sqlite3_bind_int64(statement, index, *number);
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  if (const auto* blob = std::get_if<BlobBytes>(&value_)) {
    return sqlite3_bind_blob64(statement, index, blob->bytes.data(), blob->bytes.size(), SQLITE_STATIC);
  }
  return sqlite3_bind_null(statement, index);
}

std::size_t SqlStatementSeparatorFinder::Find(const std::string& text, std::size_t start) const {
  bool inLiteral = false;
  for (std::size_t position = start; position < text.size(); ++position) {
    if (text[position] == '\'') inLiteral = !inLiteral;
    if (text[position] == ';' && !inLiteral) return position;
  }
  return std::string::npos;
}

std::vector<std::string> SqlStatementSeparatorFinder::Split(const std::string& text) const {
  std::vector<std::string> statements;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t separator = Find(text, start);
    const std::string statement = String::Trim(text.substr(start, separator - start));
    if (!statement.empty()) statements.push_back(statement);
    if (separator == std::string::npos) break;
    start = separator + 1;
  }
  return statements;
}

AbstractQuery::AbstractQuery(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& contextName,
                             std::shared_ptr<Database> database)
    : logger_(contextName, std::move(loggerRoot)), database_(std::move(database)) {}

AbstractQuery::AbstractQuery(const AbstractQuery& other)
    : logger_(other.logger_.GetContextName(), other.logger_.GetLoggerRoot()),
      database_(other.database_),
      text_(other.text_),
      values_(other.values_),
      responseReader_(other.responseReader_) {}

AbstractQuery::~AbstractQuery() = default;

std::string AbstractQuery::ToString() const { return BuildStatement().text; }

AbstractQuery::Statement AbstractQuery::BuildStatement() const { return {text_, values_}; }

std::string AbstractQuery::EscapeString(const std::string& text) { return String::ReplaceAll(text, "'", "''"); }

bool AbstractQuery::Execute() { return ExecuteImpl(responseReader_); }

bool AbstractQuery::ExecuteImpl(const RowReader& rowReader) {
  const Statement statement = BuildStatement();
  const std::vector<std::string> parts = SqlStatementSeparatorFinder().Split(statement.text);
  if (parts.empty()) return false;
  std::size_t nextValue = 0;
  for (const std::string& part : parts) {
    if (!ExecuteStatement(part, statement.values, nextValue, rowReader)) return false;
  }
  if (nextValue != statement.values.size()) {
    logger_.Error("Error occurred during parameter binding: %zu values for %zu parameters", statement.values.size(),
                  nextValue);
    return false;
  }
  modifiedRows_ = sqlite3_changes(*database_);
  return true;
}

bool AbstractQuery::ExecuteStatement(const std::string& text, const std::vector<SqlValue>& values,
                                     std::size_t& nextValue, const RowReader& rowReader) {
  if (text.size() <= kLongestLoggedStatement) logger_.Debug("Provided SQL statement: %s", text.c_str());
  const std::string sql = text.back() == ';' ? text : text + ";";
  sqlite3* connection = *database_;
  const std::size_t firstValue = nextValue;
  for (int attempt = 1;; ++attempt) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
      logger_.Error("Error occurred during SQL statement preparation: %s", sqlite3_errmsg(connection));
      sqlite3_finalize(prepared);
      return false;
    }
    const auto finalize = [&] {
      if (sqlite3_finalize(prepared) != SQLITE_OK) {
        logger_.Error("Error occurred during SQL statement finalization: %s", sqlite3_errmsg(connection));
      }
    };
    const auto parameters = static_cast<std::size_t>(sqlite3_bind_parameter_count(prepared));
    if (firstValue + parameters > values.size()) {
      logger_.Error("Error occurred during parameter binding: %zu values for at least %zu parameters", values.size(),
                    firstValue + parameters);
      finalize();
      return false;
    }
    for (std::size_t index = 0; index < parameters; ++index) {
      if (values[firstValue + index].Bind(prepared, static_cast<int>(index + 1)) != SQLITE_OK) {
        logger_.Error("Error occurred during parameter binding: %s", sqlite3_errmsg(connection));
        finalize();
        return false;
      }
    }
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
      if (!rowReader) continue;
      const int columns = sqlite3_column_count(prepared);
      RowValues row;
      ColumnNames names;
      for (int column = 0; column < columns; ++column) {
        names.emplace_back(sqlite3_column_name(prepared, column));
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(prepared, column));
        if (data == nullptr) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(prepared, column))));
        }
      }
      rowReader(row, names);
    }
    if (result == SQLITE_SCHEMA && attempt < kSchemaChangeAttempts) {
      finalize();
      continue;
    }
    if (result != SQLITE_DONE) {
      logger_.Error("Error occurred during SQL statement execution: %s", sqlite3_errmsg(connection));
      finalize();
      return false;
    }
    finalize();
    nextValue = firstValue + parameters;
    return true;
  }
}

}  // namespace zarn::db
