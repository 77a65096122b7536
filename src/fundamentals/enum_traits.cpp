#include "fundamentals/enum_traits.h"

#include <stdexcept>

namespace tavrel::fundamentals::enum_traits {

void throwUnrecognisedConversion(std::string_view typeName, std::int64_t number) {
  throw std::logic_error(fmt::format(
      "Unrecognised conversion of the strong enumeration type {}({}) to its weak type mapping.", typeName, number));
}

void throwUnrecognisedValue(std::string_view typeName, std::string_view text) {
  throw std::logic_error(fmt::format("Unrecognized {} value: {}", typeName, text));
}

}  // namespace tavrel::fundamentals::enum_traits
