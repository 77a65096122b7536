#include "fundamentals/version.h"

#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QString>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {
namespace {

TEST(Version, ReadsTwoToFourParts) {
  struct Case {
    std::string text;
    Version expected;
  };
  for (const auto& [text, expected] : std::vector<Case>{{"1.2", {1, 2, 0, 0}},
                                                        {"1.2.3", {1, 2, 3, 0}},
                                                        {"1.2.3.4", {1, 2, 3, 4}},
                                                        {"1..2", {1, 2, 0, 0}},
                                                        {".1.2.", {1, 2, 0, 0}},
                                                        {"1.2.3-beta", {1, 2, 3, 0}},
                                                        {" 7.+8", {7, 8, 0, 0}},
                                                        {"65535.0", {65535, 0, 0, 0}}}) {
    EXPECT_EQ(Version{text}, expected) << text;
  }
  EXPECT_EQ(Version{QString{"2.0.89.99"}}, (Version{2, 0, 89, 99}));
  EXPECT_EQ(Version{"3.1"}, (Version{3, 1, 0, 0}));
}

TEST(Version, RefusesMalformedTexts) {
  for (const std::string text : {"1", "", "1.2.3.4.5", "..."}) {
    try {
      Version{text};
      FAIL() << text;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(),
                "The version '" + text + "' does not conform to the format Major.Minor.[Patch.Build].");
      EXPECT_TRUE(error.rootTypes().empty());
    }
  }
}

// Parts outside 0 to 65535 are refused instead of wrapping around to a different version.
TEST(Version, RefusesPartsThatAreNoNumbersOrOutOfRange) {
  for (const std::string text : {"1.x", "70000.1", "1.-1", "1.65536", "1.99999999999"}) {
    try {
      Version{text};
      FAIL() << text;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), "Failed to convert the version '" + text + "' to integers.");
      EXPECT_EQ(error.rootTypes().size(), 1U) << text;
    }
  }
}

TEST(Version, Prints) {
  const Version version{"1.2"};
  EXPECT_EQ(version.str(false), "1.2.0");
  EXPECT_EQ(version.str(true), "1.2.0.0");
  EXPECT_EQ(fmt::format("{}", version), "1.2.0.0");
  EXPECT_EQ(fmt::format("{:f}", version), "1.2.0.0");
  EXPECT_EQ(fmt::format("{:s}", version), "1.2.0");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:x}"), version), fmt::format_error);
  std::ostringstream stream;
  stream << Version{4, 3, 2, 1};
  EXPECT_EQ(stream.str(), "4.3.2.1");
}

TEST(Version, Neighbours) {
  EXPECT_EQ((Version{2, 0, 0, 0}.previousBuild()), (Version{1, 65535, 65535, 65535}));
  EXPECT_EQ((Version{1, 2, 3, 4}.previousBuild()), (Version{1, 2, 3, 3}));
  EXPECT_EQ((Version{1, 2, 3, 4}.previousPatch()), (Version{1, 2, 2, 65535}));
  EXPECT_EQ((Version{1, 2, 3, 4}.previousMinor()), (Version{1, 1, 65535, 65535}));
  EXPECT_EQ((Version{1, 2, 65535, 7}.nextPatch()), (Version{1, 3, 0, 0}));
  EXPECT_EQ((Version{1, 2, 3, 65535}.nextBuild()), (Version{1, 2, 4, 0}));
  EXPECT_EQ((Version{1, 65535, 3, 4}.nextMinor()), (Version{2, 0, 0, 0}));
  EXPECT_EQ((Version{1, 2, 3, 4}.nextMajor()), (Version{2, 0, 0, 0}));
  try {
    (void)Version{0, 0, 5, 5}.previousMinor();
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "There cannot be a major version before zero!");
  }
  try {
    (void)Version{65535, 65535, 65535, 65535}.nextBuild();
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "There cannot be a major version after the maximum integer value!");
  }
}

TEST(Version, OrdersByMajorThenLowerParts) {
  EXPECT_LT((Version{1, 9, 9, 9}), (Version{2, 0, 0, 0}));
  EXPECT_LT((Version{1, 2, 3, 4}), (Version{1, 2, 3, 5}));
}

}  // namespace
}  // namespace tavrel::fundamentals
