#pragma once
// A value that a query binds to one "?" of its statement: NULL, an integer, a text or a blob.
// Values never become part of the SQL text, so no value can change what a statement does.
//
//   query.Set("name", name);                          // text
//   query.Set("changed", true);                       // integer 1
//   query.Set("hash", std::optional<std::string>());  // NULL
//   query.Set("data", zarn::db::SqlValue::Blob(bytes));

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

struct sqlite3_stmt;

namespace zarn::db {

class SqlValue {
public:
  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(std::string text) : value_(std::move(text)) {}
  SqlValue(const char* text) : value_(std::string(text)) {}
  SqlValue(const std::optional<std::string>& text) {
    if (text) value_ = *text;
  }
  // Truth values bind as 0 or 1; unsigned values beyond the signed 64-bit range as decimal text.
  template <std::integral T>
  SqlValue(T number) {
    if constexpr (std::unsigned_integral<T> && sizeof(T) >= sizeof(std::int64_t)) {
      if (number > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
        value_ = std::to_string(number);
        return;
      }
    }
    value_ = static_cast<std::int64_t>(number);
  }

  static SqlValue Blob(std::string bytes) {
    SqlValue value;
    value.value_ = BlobBytes{std::move(bytes)};
    return value;
  }

  // SQLite's result code. The value must outlive the statement's run: SQLite does not copy it.
  int Bind(sqlite3_stmt* statement, int index) const;

private:
  struct BlobBytes {
    std::string bytes;
  };

  std::variant<std::monostate, std::int64_t, std::string, BlobBytes> value_;
};

}  // namespace zarn::db
