#include <string>

#include <gtest/gtest.h>

#include "fundamentals/optional_formatter.h"
#include "fundamentals/product_id.h"

namespace tavrel::fundamentals {
namespace {

TEST(OptionalFormatter, ValueMarkerAndOwnMarker) {
  EXPECT_EQ(fmt::format("{}", Optional<int>{7}), "7");
  EXPECT_EQ(fmt::format("{}", Optional<int>{}), "<NULL>");
  EXPECT_EQ(fmt::format("{:`none`}", Optional<std::string>{}), "none");
  EXPECT_EQ(fmt::format("{:`none`}", Optional<std::string>{"b"}), "b");
  EXPECT_EQ(fmt::format("{:``}", Optional<int>{}), "");
  EXPECT_EQ(fmt::format("{:`-`>3}", Optional<int>{5}), "  5");  // the rest applies to the value
}

TEST(OptionalFormatter, AnUnclosedMarkerIsAFormatError) {
  try {
    (void)fmt::format(fmt::runtime("{:`none}"), Optional<int>{});
    FAIL() << "an unclosed marker must be refused";
  } catch (const fmt::format_error& error) {
    EXPECT_STREQ(error.what(), "No closing delimiter when formatting Optional<T>");
  }
}

}  // namespace
}  // namespace tavrel::fundamentals
