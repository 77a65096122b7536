#include "sql_fundamentals/schema_objects.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include <QRegularExpression>
#include <QString>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "sql_fundamentals/database_errors.h"

namespace tavrel::sql_fundamentals {
namespace {

using error_handling::TracedError;
using fundamentals::string_algorithms::trim;

struct DataTypeText {
  ColumnDataType type;
  std::string_view display;
  std::string_view declared;
};

constexpr DataTypeText dataTypeTexts[] = {
    {ColumnDataType::BigInt, "BigInt", "BIGINT"},    {ColumnDataType::Blob, "Blob", "BLOB"},
    {ColumnDataType::Boolean, "Boolean", "BOOLEAN"}, {ColumnDataType::Int64, "Int64", "INT64"},
    {ColumnDataType::Integer, "Integer", "INTEGER"}, {ColumnDataType::Null, "Null", "NULL"},
    {ColumnDataType::Real, "Real", "REAL"},          {ColumnDataType::Text, "Text", "TEXT"},
    {ColumnDataType::TinyInt, "TinyInt", "TINYINT"}, {ColumnDataType::UInt16, "UInt16", "UINT16"},
    {ColumnDataType::Unknown, "Unknown", "UNKNOWN"}, {ColumnDataType::VarChar, "VarChar", "VARCHAR"},
};

template <typename Enum>
struct EnumText {
  Enum value;
  std::string_view display;
  std::string_view sql;
};

constexpr EnumText<Trigger::Execution> executionTexts[] = {
    {Trigger::Execution::Unknown, "Unknown", "UNKNOWN"},
    {Trigger::Execution::After, "After", "AFTER"},
    {Trigger::Execution::Before, "Before", "BEFORE"},
    {Trigger::Execution::InsteadOf, "InsteadOf", "INSTEAD OF"},
};

constexpr EnumText<Trigger::Upon> uponTexts[] = {
    {Trigger::Upon::Unknown, "Unknown", "UNKNOWN"},
    {Trigger::Upon::Delete, "Delete", "DELETE"},
    {Trigger::Upon::Insert, "Insert", "INSERT"},
    {Trigger::Upon::Update, "Update", "UPDATE"},
};

std::string trimmedName(std::string_view name) { return trim(name); }

std::string toUpperAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Line feeds and tabs become spaces, runs of spaces one space, and the ends are trimmed.
std::string normaliseTriggerSql(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (char c : raw) {
    if (c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && !text.empty() && text.back() == ' ') continue;
    text.push_back(c);
  }
  return trim(text);
}

// Keywords in any letter case; the body runs to the END that closes the statement, so END
// inside the body (CASE ... END) stays part of it.
const QRegularExpression& triggerExpression() {
  static const QRegularExpression expression(
      QStringLiteral("^CREATE (TEMPORARY |TEMP )?TRIGGER (IF NOT EXISTS )?(?<name>.+?) "
                     "(?<execution>AFTER|BEFORE|INSTEAD OF) (?<initiated>DELETE|INSERT|UPDATE) .*?\\bON "
                     "(?<table>.+?) (FOR EACH ROW )?(WHEN (?<whenSql>.+?))?BEGIN\\b(?<sql>.*)\\bEND ?;?$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return expression;
}

std::string captured(const QRegularExpressionMatch& match, const char* group) {
  return trim(match.captured(QString::fromLatin1(group)).toStdString());
}

}  // namespace

ColumnName::ColumnName(std::string_view name) : name_(trimmedName(name)) {
  if (name_.empty()) throw SqlStructureError(name_, "The supplied column name cannot be empty.");
}

TableName::TableName(std::string_view name) : name_(trimmedName(name)) {
  if (name_.empty()) throw SqlStructureError(name_, "The supplied table name cannot be empty.");
}

TriggerName::TriggerName(std::string_view name) : name_(trimmedName(name)) {
  if (name_.empty()) throw TracedError("The name of a trigger cannot be empty.");
}

ViewName::ViewName(std::string_view name) : name_(trimmedName(name)) {
  if (name_.empty()) throw TracedError("The name of a view cannot be empty.");
}

std::ostream& operator<<(std::ostream& stream, const ColumnName& name) { return stream << name.str(); }

std::ostream& operator<<(std::ostream& stream, const TableName& name) { return stream << name.str(); }

std::ostream& operator<<(std::ostream& stream, const TriggerName& name) { return stream << name.str(); }

std::ostream& operator<<(std::ostream& stream, const ViewName& name) { return stream << name.str(); }

ColumnDataType toColumnDataType(std::string_view declaredType) {
  for (const auto& entry : dataTypeTexts) {
    if (entry.declared == declaredType) return entry.type;
  }
  throw std::logic_error("Unrecognized ColumnType value: " + std::string(declaredType));
}

Trigger::Execution toTriggerExecution(std::string_view text) {
  for (const auto& entry : executionTexts) {
    if (entry.sql == text) return entry.value;
  }
  throw std::logic_error("Unrecognized Trigger::Execution value: " + std::string(text));
}

Trigger::Upon toTriggerUpon(std::string_view text) {
  for (const auto& entry : uponTexts) {
    if (entry.sql == text) return entry.value;
  }
  throw std::logic_error("Unrecognized Trigger::Upon value: " + std::string(text));
}

Column::Column(ColumnName name, bool nullable, ColumnDataType dataType, bool primaryKey)
    : name_(std::move(name)), nullable_(nullable), dataType_(dataType), primaryKey_(primaryKey) {
  if (nullable_ && primaryKey_) {
    throw SqlStructureError(name_.str(), "The column should not be a primary key and be null-able.");
  }
}

bool Column::operator<(const Column& other) const {
  return std::forward_as_tuple(name_, static_cast<std::int32_t>(dataType_), nullable_, primaryKey_) <
         std::forward_as_tuple(other.name_, static_cast<std::int32_t>(other.dataType_), other.nullable_,
                               other.primaryKey_);
}

Table::Table(TableName name, std::set<Column> columns) : name_(std::move(name)), columns_(std::move(columns)) {}

void Table::addColumn(const ColumnName& name, bool nullable, ColumnDataType dataType, bool primaryKey) {
  if (std::any_of(columns_.begin(), columns_.end(), [&](const Column& column) { return column == name; })) {
    throw SqlStructureError(name_.str(), fmt::format("The table already has a column named '{}'.", name.str()));
  }
  columns_.emplace(name, nullable, dataType, primaryKey);
}

const Column& Table::column(const ColumnName& name) const {
  const auto found =
      std::find_if(columns_.begin(), columns_.end(), [&](const Column& column) { return column == name; });
  if (found == columns_.end()) {
    throw TracedError(
        fmt::format("The table '{}' does not contain the requested column '{}'.", name_.str(), name.str()));
  }
  return *found;
}

bool Table::operator<(const Table& other) const {
  if (name_ != other.name_) return name_ < other.name_;
  return std::lexicographical_compare(columns_.begin(), columns_.end(), other.columns_.begin(), other.columns_.end());
}

Trigger::Trigger(TriggerName name, Table table, std::string rawSql)
    : name_(std::move(name)), table_(std::move(table)), raw_(std::move(rawSql)) {
  const auto match = triggerExpression().match(QString::fromStdString(normaliseTriggerSql(raw_)));
  if (!match.hasMatch()) {
    throw TracedError("The supplied raw SQL for the trigger cannot be extracted. Raw SQL: " + raw_);
  }
  const auto capturedName = captured(match, "name");
  if (capturedName != name_.str()) {
    throw TracedError(
        fmt::format("The supplied name of the trigger, '{}', does not match the name made by the SQL statement, '{}'.",
                    name_.str(), capturedName));
  }
  execution_ = toTriggerExecution(toUpperAscii(captured(match, "execution")));
  upon_ = toTriggerUpon(toUpperAscii(captured(match, "initiated")));
  const auto capturedTable = captured(match, "table");
  if (TableName(capturedTable) != table_.name()) {
    throw TracedError(fmt::format(
        "The supplied name of the triggering table, '{}', does not match the name made by the SQL statement, '{}'.",
        table_.name().str(), capturedTable));
  }
  sql_ = captured(match, "sql");
  when_ = captured(match, "whenSql");
}

bool Trigger::operator==(const Trigger& other) const {
  return std::tie(name_, table_, execution_, upon_, sql_, when_) ==
         std::tie(other.name_, other.table_, other.execution_, other.upon_, other.sql_, other.when_);
}

bool Trigger::operator<(const Trigger& other) const {
  if (name_ != other.name_) return name_ < other.name_;
  if (!(table_ == other.table_)) return table_ < other.table_;
  return std::tie(execution_, upon_, sql_, when_) < std::tie(other.execution_, other.upon_, other.sql_, other.when_);
}

std::ostream& operator<<(std::ostream& stream, const Column& column) {
  stream << "'" << column.name().str() << "' " << column.dataType() << (column.isNullable() ? " Null" : " Not Null");
  if (column.isPrimaryKey()) stream << ", Primary Key";
  return stream;
}

std::ostream& operator<<(std::ostream& stream, const Table& table) {
  stream << "'" << table.name().str() << "' (";
  for (const auto& column : table.columns()) stream << "\n\t" << column;
  if (!table.columns().empty()) stream << "\n";
  return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const Trigger& trigger) {
  stream << "'" << trigger.name().str() << "' (" << trigger.execute() << " " << trigger.initiated() << " "
         << trigger.table();
  if (!trigger.when().empty()) stream << " WHEN " << trigger.when();
  return stream << ")\nBEGIN\n" << trigger.sql() << "\nEND";
}

std::ostream& operator<<(std::ostream& stream, ColumnDataType type) {
  return stream << fundamentals::string_algorithms::toString(type);
}

std::ostream& operator<<(std::ostream& stream, Trigger::Execution execution) {
  return stream << fundamentals::string_algorithms::toString(execution);
}

std::ostream& operator<<(std::ostream& stream, Trigger::Upon upon) {
  return stream << fundamentals::string_algorithms::toString(upon);
}

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

using sql_fundamentals::ColumnDataType;
using sql_fundamentals::Trigger;

std::string EnumTraits<ColumnDataType>::toValueName(const ColumnDataType& type) {
  for (const auto& entry : sql_fundamentals::dataTypeTexts) {
    if (entry.type == type) return std::string(entry.display);
  }
  throwUnrecognisedConversion("ColumnDataType", type);
}

std::string EnumTraits<Trigger::Execution>::toValueName(const Trigger::Execution& execution) {
  for (const auto& entry : sql_fundamentals::executionTexts) {
    if (entry.value == execution) return std::string(entry.display);
  }
  throwUnrecognisedConversion("Trigger::Execution", execution);
}

std::string EnumTraits<Trigger::Upon>::toValueName(const Trigger::Upon& upon) {
  for (const auto& entry : sql_fundamentals::uponTexts) {
    if (entry.value == upon) return std::string(entry.display);
  }
  throwUnrecognisedConversion("Trigger::Upon", upon);
}

}  // namespace tavrel::fundamentals::enum_traits
