#pragma once
// Writing long lists with few statements: SQLite limits the bound parameters of one statement,
// so a list goes in slices, each statement with its own run of placeholders.
//
//   forEachSlice(std::span<const GameReleaseKey>(keys), 250, [&](auto slice) {
//     WriteStatement statement(session);
//     statement << "INSERT INTO ReleaseKeys(key) VALUES " + repeatedPlaceholders("(?)", slice.size()) + ";";
//     ...
//   });

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavrel::sql_fundamentals::internals {

// `item` `count` times, separated by `separator`.
inline std::string repeatedPlaceholders(std::string_view item, std::size_t count, std::string_view separator = ", ") {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) {
    if (index != 0) text += separator;
    text += item;
  }
  return text;
}

// Calls `write` with the consecutive slices of `items`, each of at most `size` elements.
template <typename T, typename Write>
void forEachSlice(std::span<const T> items, std::size_t size, Write write) {
  for (std::size_t begin = 0; begin < items.size(); begin += size) {
    write(items.subspan(begin, std::min(size, items.size() - begin)));
  }
}

}  // namespace tavrel::sql_fundamentals::internals
