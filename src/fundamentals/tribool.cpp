#include "fundamentals/tribool.h"

#include <stdexcept>

#include <fmt/format.h>

namespace tavrel::fundamentals {

namespace {

bool isValid(Tribool value) { return value == Tribool::Unknown || value == Tribool::False || value == Tribool::True; }

}  // namespace

Tribool operator!(Tribool value) {
  switch (value) {
    case Tribool::True:
      return Tribool::False;
    case Tribool::False:
      return Tribool::True;
    case Tribool::Unknown:
      return Tribool::Unknown;
  }
  throw std::logic_error{"Unhandled trinary state in the negation operator."};
}

Tribool operator&&(Tribool left, Tribool right) {
  switch (left) {
    case Tribool::True:
      return right;
    case Tribool::False:
      return Tribool::False;
    case Tribool::Unknown:
      if (!isValid(right)) {
        throw std::logic_error{"Unhandled trinary state in the RHS conjunction operator."};
      }
      return right == Tribool::False ? Tribool::False : Tribool::Unknown;
  }
  throw std::logic_error{"Unhandled trinary state in the LHS conjunction operator."};
}

Tribool operator||(Tribool left, Tribool right) {
  switch (left) {
    case Tribool::True:
      return Tribool::True;
    case Tribool::False:
      return right;
    case Tribool::Unknown:
      if (!isValid(right)) {
        throw std::logic_error{"Unhandled trinary state in the RHS disjunction operator."};
      }
      return right == Tribool::True ? Tribool::True : Tribool::Unknown;
  }
  throw std::logic_error{"Unhandled trinary state in the LHS disjunction operator."};
}

std::int8_t toWeak(Tribool value) {
  if (!isValid(value)) enum_traits::throwUnrecognisedConversion("Tribool", value);
  return static_cast<std::int8_t>(value);
}

Tribool toTribool(std::int8_t value) {
  const auto result = static_cast<Tribool>(value);
  if (!isValid(result)) {
    throw std::logic_error{fmt::format("Unrecognised Tribool, {}, to enumeration mapping.", static_cast<int>(value))};
  }
  return result;
}

Tribool toTribool(const Optional<bool>& value) {
  if (!value) return Tribool::Unknown;
  return *value ? Tribool::True : Tribool::False;
}

Optional<bool> toOptional(Tribool value) {
  switch (value) {
    case Tribool::True:
      return true;
    case Tribool::False:
      return false;
    default:
      return nullopt;
  }
}

}  // namespace tavrel::fundamentals

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::Tribool>::toValueName(
    const Tribool& value) {
  switch (value) {
    case Tribool::Unknown:
      return "Unknown";
    case Tribool::False:
      return "False";
    case Tribool::True:
      return "True";
  }
  throwUnrecognisedConversion("Tribool", value);
}
