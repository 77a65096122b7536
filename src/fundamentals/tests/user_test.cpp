#include "fundamentals/user.h"

#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::fundamentals {
namespace {

TEST(User, PrintsItsIdInDecimal) {
  const User user{18446744073709551615ULL};
  EXPECT_EQ(fmt::format("{}", user), "18446744073709551615");
  std::ostringstream stream;
  stream << User{42};
  EXPECT_EQ(stream.str(), "42");
  EXPECT_EQ(User{}.id(), UserEmptyId);
}

}  // namespace
}  // namespace tavrel::fundamentals
