#include "fundamentals/product_type.h"

#include <array>

#include "fundamentals/enum_traits.h"

namespace tavrel::fundamentals {

namespace {

constexpr std::array<std::string_view, 4> productTypeNames{"game", "dlc", "pack", "unknown"};

}  // namespace

ProductType toProductType(const std::string& text) {
  return enum_traits::findInSequence<ProductType>(productTypeNames, text).value_or(ProductType::unknown);
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<ProductType>(const ProductType& value) {
  return enum_traits::nameInSequence("ProductType", productTypeNames, value);
}

}  // namespace tavrel::fundamentals::string_algorithms
