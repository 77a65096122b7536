#pragma once
// Orders maps and sets keyed by text without regard to letter case: "Key" and "KEY" are the
// same key. Case follows the Unicode rules of the process's default locale.
//
//   std::map<std::string, int, tavrel::fundamentals::CaseInsensitiveComparator> counts;
//   counts["Key"] = 1;
//   counts.count("KEY");  // 1

#include <string_view>

namespace tavrel::fundamentals {

struct CaseInsensitiveComparator {
  // Byte-wise comparison of the lower-case forms; on a common prefix the shorter text is less.
  bool operator()(std::string_view first, std::string_view second) const;
};

}  // namespace tavrel::fundamentals
