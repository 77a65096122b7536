#include "fundamentals/tribool.h"

#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::fundamentals {
namespace {

constexpr auto U = Tribool::Unknown;
constexpr auto F = Tribool::False;
constexpr auto T = Tribool::True;
const auto invalid = static_cast<Tribool>(5);

template <typename Call>
void expectLogicError(Call call, const std::string& text) {
  try {
    call();
    FAIL() << "expected: " << text;
  } catch (const std::logic_error& error) {
    EXPECT_EQ(error.what(), text);
  }
}

TEST(Tribool, KleeneLogic) {
  struct Case {
    Tribool left, right, conjunction, disjunction;
  };
  for (const auto& [left, right, conjunction, disjunction] : std::vector<Case>{{T, T, T, T},
                                                                               {T, F, F, T},
                                                                               {T, U, U, T},
                                                                               {F, T, F, T},
                                                                               {F, F, F, F},
                                                                               {F, U, F, U},
                                                                               {U, T, U, T},
                                                                               {U, F, F, U},
                                                                               {U, U, U, U}}) {
    EXPECT_EQ(left && right, conjunction) << toWeak(left) << " " << toWeak(right);
    EXPECT_EQ(left || right, disjunction) << toWeak(left) << " " << toWeak(right);
  }
  EXPECT_EQ(!T, F);
  EXPECT_EQ(!F, T);
  EXPECT_EQ(!U, U);
}

TEST(Tribool, InvalidValuesThrowWhereTheyAreRead) {
  expectLogicError([] { (void)!invalid; }, "Unhandled trinary state in the negation operator.");
  expectLogicError([] { (void)(invalid && T); }, "Unhandled trinary state in the LHS conjunction operator.");
  expectLogicError([] { (void)(U && invalid); }, "Unhandled trinary state in the RHS conjunction operator.");
  expectLogicError([] { (void)(invalid || T); }, "Unhandled trinary state in the LHS disjunction operator.");
  expectLogicError([] { (void)(U || invalid); }, "Unhandled trinary state in the RHS disjunction operator.");
  // The right side is not read when the left one decides.
  EXPECT_EQ(T && invalid, invalid);
  EXPECT_EQ(F || invalid, invalid);
  EXPECT_EQ(F && invalid, F);
  expectLogicError([] { (void)toWeak(invalid); },
                   "Unrecognised conversion of the strong enumeration type Tribool(5) to its weak "
                   "type mapping.");
  expectLogicError([] { (void)toTribool(std::int8_t{2}); }, "Unrecognised Tribool, 2, to enumeration mapping.");
  EXPECT_FALSE(toOptional(invalid).has_value());
}

TEST(Tribool, Conversions) {
  EXPECT_EQ(toWeak(U), -1);
  EXPECT_EQ(toTribool(std::int8_t{-1}), U);
  EXPECT_EQ(toTribool(std::int8_t{1}), T);
  EXPECT_EQ(toTribool(Optional<bool>{}), U);
  EXPECT_EQ(toTribool(Optional<bool>{false}), F);
  EXPECT_EQ(toOptional(T), Optional<bool>{true});
  EXPECT_EQ(toOptional(F), Optional<bool>{false});
  EXPECT_FALSE(toOptional(U).has_value());
}

TEST(Tribool, Names) {
  EXPECT_EQ(fmt::format("{}", U), "Unknown");
  EXPECT_EQ(fmt::format("{:f}", T), "1 (True)");
  std::ostringstream stream;
  stream << F;
  EXPECT_EQ(stream.str(), "False");
}

}  // namespace
}  // namespace tavrel::fundamentals
