#pragma once
// The kinds of store product, read from the store's "game", "dlc" and "pack" texts.
//
//   toProductType("dlc");                          // ProductType::dlc
//   string_algorithms::toString(ProductType::pack); // "pack"

#include <cstdint>
#include <string>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

enum class ProductType : std::int32_t {
  game = 0,
  dlc = 1,
  pack = 2,
  unknown = 3,
};

// Exact, case-sensitive; every other text gives `unknown`.
ProductType toProductType(const std::string& text);

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {
// Throws `std::logic_error` for a number outside the enumeration.
template <>
std::string toString<ProductType>(const ProductType& value);
}  // namespace tavrel::fundamentals::string_algorithms
