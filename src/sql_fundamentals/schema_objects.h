#pragma once
// Value types that describe the schema of an SQLite file as SQLite reports it: names of
// columns, tables, triggers and views, `Column`, `Table` and `Trigger` (parsed from the
// statement SQLite keeps). The queries that produce them live in schema_queries.h.
//
//   Table users("Users");
//   users.addColumn("id", false, ColumnDataType::Integer, true);
//   fmt::format("{}", users);     // "'Users' (\n\t'id' Integer Not Null, Primary Key\n)"
//
//   Trigger trigger("T1", Table("Tab"), "CREATE TRIGGER T1 AFTER UPDATE ON Tab BEGIN SELECT 1; END");
//   trigger.execute();            // Trigger::Execution::After
//   trigger.sql();                // "SELECT 1;"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>

#include <fmt/ostream.h>

#include "fundamentals/enum_traits.h"

namespace tavrel::sql_fundamentals {

// A trimmed, non-empty name. Each name type refuses an empty name with its own error.
class ColumnName {
public:
  ColumnName(std::string_view name);
  ColumnName(const std::string& name) : ColumnName(std::string_view(name)) {}
  ColumnName(const char* name) : ColumnName(std::string_view(name)) {}
  const std::string& str() const { return name_; }
  auto operator<=>(const ColumnName&) const = default;

private:
  std::string name_;
};

class TableName {
public:
  TableName(std::string_view name);
  TableName(const std::string& name) : TableName(std::string_view(name)) {}
  TableName(const char* name) : TableName(std::string_view(name)) {}
  const std::string& str() const { return name_; }
  auto operator<=>(const TableName&) const = default;

private:
  std::string name_;
};

class TriggerName {
public:
  TriggerName(std::string_view name);
  TriggerName(const std::string& name) : TriggerName(std::string_view(name)) {}
  TriggerName(const char* name) : TriggerName(std::string_view(name)) {}
  const std::string& str() const { return name_; }
  auto operator<=>(const TriggerName&) const = default;

private:
  std::string name_;
};

class ViewName {
public:
  ViewName(std::string_view name);
  ViewName(const std::string& name) : ViewName(std::string_view(name)) {}
  ViewName(const char* name) : ViewName(std::string_view(name)) {}
  const std::string& str() const { return name_; }
  auto operator<=>(const ViewName&) const = default;

private:
  std::string name_;
};

std::ostream& operator<<(std::ostream& stream, const ColumnName& name);
std::ostream& operator<<(std::ostream& stream, const TableName& name);
std::ostream& operator<<(std::ostream& stream, const TriggerName& name);
std::ostream& operator<<(std::ostream& stream, const ViewName& name);

enum class ColumnDataType : std::int32_t {
  BigInt = 0,
  Blob = 1,
  Boolean = 2,
  Int64 = 3,
  Integer = 4,
  Null = 5,
  Real = 6,
  Text = 7,
  TinyInt = 8,
  UInt16 = 9,
  Unknown = 10,
  VarChar = 11,
};

// From a declared type such as "INTEGER" (exact, case-sensitive); throws std::logic_error.
ColumnDataType toColumnDataType(std::string_view declaredType);

class Column {
public:
  // A column may not be both nullable and part of the primary key (`SqlStructureError`).
  Column(ColumnName name, bool nullable, ColumnDataType dataType, bool primaryKey);

  const ColumnName& name() const { return name_; }
  bool isNullable() const { return nullable_; }
  ColumnDataType dataType() const { return dataType_; }
  bool isPrimaryKey() const { return primaryKey_; }

  bool operator==(const Column& other) const = default;
  bool operator<(const Column& other) const;
  bool operator==(const ColumnName& name) const { return name_ == name; }

private:
  ColumnName name_;
  bool nullable_;
  ColumnDataType dataType_;
  bool primaryKey_;
};

class Table {
public:
  Table(TableName name, std::set<Column> columns = {});

  const TableName& name() const { return name_; }
  const std::set<Column>& columns() const { return columns_; }
  // Refuses a second column of the same name (`SqlStructureError`).
  void addColumn(const ColumnName& name, bool nullable, ColumnDataType dataType, bool primaryKey);
  // Throws `TracedError` when the table has no column of that name.
  const Column& column(const ColumnName& name) const;

  bool operator==(const Table& other) const = default;
  bool operator<(const Table& other) const;
  bool operator==(const TableName& name) const { return name_ == name; }

private:
  TableName name_;
  std::set<Column> columns_;
};

class Trigger {
public:
  enum class Execution : std::int32_t { Unknown = 0, After = 1, Before = 2, InsteadOf = 3 };
  enum class Upon : std::int32_t { Unknown = 0, Delete = 1, Insert = 2, Update = 3 };

  // Parses the statement as SQLite stores it; throws `TracedError` when it cannot be read or
  // names another trigger or table.
  Trigger(TriggerName name, Table table, std::string rawSql);

  const TriggerName& name() const { return name_; }
  const Table& table() const { return table_; }
  Execution execute() const { return execution_; }
  Upon initiated() const { return upon_; }
  const std::string& sql() const { return sql_; }
  const std::string& when() const { return when_; }
  const std::string& raw() const { return raw_; }

  // The raw SQL takes no part.
  bool operator==(const Trigger& other) const;
  bool operator<(const Trigger& other) const;

private:
  TriggerName name_;
  Table table_;
  Execution execution_ = Execution::Unknown;
  Upon upon_ = Upon::Unknown;
  std::string sql_;
  std::string when_;
  std::string raw_;
};

// From the SQL words: "AFTER", "BEFORE", "INSTEAD OF", "UNKNOWN" and "DELETE", "INSERT",
// "UPDATE", "UNKNOWN" (exact); throw std::logic_error otherwise.
Trigger::Execution toTriggerExecution(std::string_view text);
Trigger::Upon toTriggerUpon(std::string_view text);

std::ostream& operator<<(std::ostream& stream, const Column& column);
std::ostream& operator<<(std::ostream& stream, const Table& table);
std::ostream& operator<<(std::ostream& stream, const Trigger& trigger);
std::ostream& operator<<(std::ostream& stream, ColumnDataType type);
std::ostream& operator<<(std::ostream& stream, Trigger::Execution execution);
std::ostream& operator<<(std::ostream& stream, Trigger::Upon upon);

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<sql_fundamentals::ColumnDataType> {
  static std::string toValueName(const sql_fundamentals::ColumnDataType& type);
};

template <>
struct EnumTraits<sql_fundamentals::Trigger::Execution> {
  static std::string toValueName(const sql_fundamentals::Trigger::Execution& execution);
};

template <>
struct EnumTraits<sql_fundamentals::Trigger::Upon> {
  static std::string toValueName(const sql_fundamentals::Trigger::Upon& upon);
};

}  // namespace tavrel::fundamentals::enum_traits

template <>
struct fmt::formatter<tavrel::sql_fundamentals::ColumnName> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::TableName> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::TriggerName> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::ViewName> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::Column> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::Table> : fmt::ostream_formatter {};
template <>
struct fmt::formatter<tavrel::sql_fundamentals::Trigger> : fmt::ostream_formatter {};
