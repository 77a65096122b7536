#pragma once
// Brace formatting of an `Optional`: the value when present; when absent "<NULL>", or the text
// between backticks at the start of the format specification.
//
//   fmt::format("final variant={:`none`}", experiment.finalVariant);   // "final variant=none"
//   fmt::format("user ({})", Optional<int>{});                         // "user (<NULL>)"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "fundamentals/optional.h"

template <typename T, typename Char>
struct fmt::formatter<tavrel::fundamentals::Optional<T>, Char> : fmt::formatter<T, Char> {
  constexpr auto parse(fmt::basic_format_parse_context<Char>& context) {
    auto position = context.begin();
    if (position != context.end() && *position == '`') {
      const auto start = ++position;
      while (position != context.end() && *position != '`') ++position;
      if (position == context.end()) throw fmt::format_error("No closing delimiter when formatting Optional<T>");
      absent_ = std::basic_string_view<Char>(&*start, static_cast<std::size_t>(position - start));
      context.advance_to(++position);
    }
    return fmt::formatter<T, Char>::parse(context);
  }

  template <typename FormatContext>
  auto format(const tavrel::fundamentals::Optional<T>& value, FormatContext& context) const {
    if (value) return fmt::formatter<T, Char>::format(*value, context);
    return std::copy(absent_.begin(), absent_.end(), context.out());
  }

private:
  std::basic_string_view<Char> absent_ = defaultAbsent();

  static constexpr std::basic_string_view<Char> defaultAbsent() {
    if constexpr (std::is_same_v<Char, char>) {
      return "<NULL>";
    } else {
      return L"<NULL>";
    }
  }
};
