#include "fundamentals/product_type.h"

#include <stdexcept>

namespace tavrel::fundamentals {

ProductType toProductType(const std::string& text) {
  if (text == "game") return ProductType::game;
  if (text == "dlc") return ProductType::dlc;
  if (text == "pack") return ProductType::pack;
  return ProductType::unknown;
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<ProductType>(const ProductType& value) {
  switch (value) {
    case ProductType::game:
      return "game";
    case ProductType::dlc:
      return "dlc";
    case ProductType::pack:
      return "pack";
    case ProductType::unknown:
      return "unknown";
  }
  throw std::logic_error("Unrecognised conversion of the strong enumeration type ProductType(" +
                         std::to_string(static_cast<std::int32_t>(value)) + ") to its weak type mapping.");
}

}  // namespace tavrel::fundamentals::string_algorithms
