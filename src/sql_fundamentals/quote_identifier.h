#pragma once
// The SQL form of a table, view or column name that must stand in a statement's text (names
// cannot be bound as parameters): in double quotes, with every double quote inside doubled, so
// that no name read from a file can end the identifier and add SQL of its own.
//
//   session << "DROP TABLE " + quoteIdentifier(table.name().str()) + ";", now;

#include <string>

namespace tavrel::sql_fundamentals {

inline std::string quoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace tavrel::sql_fundamentals
