#pragma once
// What SQLite itself reports of a database's schema, in comparable texts: per table its columns
// ("name TYPE NN PK DEFAULT x"), unique column sets and foreign keys ("a,b->T(x,y) DEL/UPD"),
// and the names and texts of triggers and views. The product database's tests compare a new
// file with the schema's own description and an upgraded file with a new one.
//
//   const auto schema = describeSchema(session);
//   EXPECT_EQ(schema.tables.at("Users").columns, (std::vector<std::string>{"id INT64 NN PK"}));

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <fmt/format.h>

namespace tavrel::product_storage::test_support {

struct TableDescription {
  std::vector<std::string> columns;      // in declaration order
  std::vector<std::string> uniques;      // sorted
  std::vector<std::string> foreignKeys;  // sorted
  std::string sql;
};

struct SchemaDescription {
  std::map<std::string, TableDescription> tables;
  std::map<std::string, std::string> triggers;  // name -> table and text
  std::map<std::string, std::string> views;     // name -> text
};

inline Poco::Data::RecordSet queryRows(Poco::Data::Session& session, const std::string& sql) {
  Poco::Data::Statement statement(session);
  statement << sql, Poco::Data::Keywords::now;
  return Poco::Data::RecordSet(statement);
}

inline std::string text(Poco::Data::RecordSet& rows, std::size_t row, const std::string& column) {
  const auto& value = rows.value(column, row);
  return value.isEmpty() ? std::string() : value.convert<std::string>();
}

inline std::vector<std::string> describeColumns(Poco::Data::Session& session, const std::string& table) {
  std::vector<std::string> columns;
  auto rows = queryRows(session, fmt::format("PRAGMA table_info([{}]);", table));
  for (std::size_t row = 0; row < rows.rowCount(); ++row) {
    std::string column = text(rows, row, "name") + " " + text(rows, row, "type");
    if (text(rows, row, "notnull") == "1") column += " NN";
    if (text(rows, row, "pk") != "0") column += " PK";
    if (!rows.value("dflt_value", row).isEmpty()) column += " DEFAULT " + text(rows, row, "dflt_value");
    columns.push_back(column);
  }
  return columns;
}

inline TableDescription describeTable(Poco::Data::Session& session, const std::string& table, std::string sql) {
  TableDescription description{describeColumns(session, table), {}, {}, std::move(sql)};
  auto indexes = queryRows(session, fmt::format("PRAGMA index_list([{}]);", table));
  for (std::size_t row = 0; row < indexes.rowCount(); ++row) {
    if (text(indexes, row, "origin") != "u") continue;
    auto columns = queryRows(session, fmt::format("PRAGMA index_info([{}]);", text(indexes, row, "name")));
    std::vector<std::string> names;
    for (std::size_t column = 0; column < columns.rowCount(); ++column) names.push_back(text(columns, column, "name"));
    description.uniques.push_back(fmt::format("{}", fmt::join(names, ",")));
  }
  auto keys = queryRows(session, fmt::format("PRAGMA foreign_key_list([{}]);", table));
  std::map<std::string, std::vector<std::size_t>> rowsOfKey;
  for (std::size_t row = 0; row < keys.rowCount(); ++row) rowsOfKey[text(keys, row, "id")].push_back(row);
  for (const auto& [id, rows] : rowsOfKey) {
    std::vector<std::string> from;
    std::vector<std::string> to;
    for (const std::size_t row : rows) {
      from.push_back(text(keys, row, "from"));
      to.push_back(text(keys, row, "to"));
    }
    const std::size_t first = rows.front();
    description.foreignKeys.push_back(fmt::format("{}->{}({}) {}/{}", fmt::join(from, ","), text(keys, first, "table"),
                                                  fmt::join(to, ","), text(keys, first, "on_delete"),
                                                  text(keys, first, "on_update")));
  }
  std::sort(description.uniques.begin(), description.uniques.end());
  std::sort(description.foreignKeys.begin(), description.foreignKeys.end());
  return description;
}

inline SchemaDescription describeSchema(Poco::Data::Session& session) {
  SchemaDescription schema;
  auto objects =
      queryRows(session, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%';");
  for (std::size_t row = 0; row < objects.rowCount(); ++row) {
    const std::string type = text(objects, row, "type");
    const std::string name = text(objects, row, "name");
    if (type == "table") schema.tables.emplace(name, describeTable(session, name, text(objects, row, "sql")));
    if (type == "trigger")
      schema.triggers.emplace(name, text(objects, row, "tbl_name") + ": " + text(objects, row, "sql"));
    if (type == "view") schema.views.emplace(name, text(objects, row, "sql"));
  }
  return schema;
}

inline Poco::Int64 countRows(Poco::Data::Session& session, const std::string& sql) {
  Poco::Int64 count = 0;
  session << sql, Poco::Data::Keywords::into(count), Poco::Data::Keywords::now;
  return count;
}

}  // namespace tavrel::product_storage::test_support
