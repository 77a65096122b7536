#pragma once
// The text forms of records print an absent optional field as a fixed marker ("<NULL>" unless
// the record names another).

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fundamentals/optional.h"

namespace tavrel::sql_fundamentals::internals {

template <typename T>
std::string optionalText(const fundamentals::Optional<T>& value, std::string_view absent = "<NULL>") {
  return value ? fmt::format("{}", *value) : std::string(absent);
}

}  // namespace tavrel::sql_fundamentals::internals
