#include "fundamentals/case_insensitive_comparator.h"

#include <string>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

bool CaseInsensitiveComparator::operator()(std::string_view first, std::string_view second) const {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  return string_algorithms::toLower(first) < string_algorithms::toLower(second);
}

}  // namespace tavrel::fundamentals
