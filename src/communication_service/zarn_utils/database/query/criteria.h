#pragma once
// One condition of a WHERE clause: its SQL text, with a "?" for each value, and the values in
// the same order. Conditions combine in place.
//
//   auto criteria = builder.Equal("user_id", userId).And(builder.IsNotNull("unlock_time"));
//   // (user_id = ?) AND (unlock_time IS NOT NULL)

#include <string>
#include <utility>
#include <vector>

#include "communication_service/zarn_utils/database/query/sql_value.h"

namespace zarn::db {

class Criteria {
public:
  explicit Criteria(std::string text, std::vector<SqlValue> values = {})
      : text_(std::move(text)), values_(std::move(values)) {}

  Criteria& And(const Criteria& other) { return Combine(") AND (", other); }
  Criteria& Or(const Criteria& other) { return Combine(") OR (", other); }
  const std::string& ToString() const { return text_; }
  const std::vector<SqlValue>& GetValues() const { return values_; }

private:
  Criteria& Combine(const char* joint, const Criteria& other) {
    text_ = "(" + text_ + joint + other.text_ + ")";
    values_.insert(values_.end(), other.values_.begin(), other.values_.end());
    return *this;
  }

  std::string text_;
  std::vector<SqlValue> values_;
};

}  // namespace zarn::db
