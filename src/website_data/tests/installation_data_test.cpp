#include "website_data/installation_data.h"

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::website_data {
namespace {

using namespace std::chrono_literals;
using Result = InstallationData::Result;

TEST(InstallationData, StartsEmptyForItsProduct) {
  const InstallationData data(fundamentals::ProductId("42"));
  EXPECT_EQ(data.getId(), fundamentals::ProductId("42"));
  EXPECT_EQ(data.availableLanguages.productId(), fundamentals::ProductId("42"));
  EXPECT_FALSE(data.availableLanguages.buildId());
  EXPECT_EQ(data.result, Result::Undefined);
  EXPECT_FALSE(data.inGameLanguages || data.simplePath);
  EXPECT_TRUE(InstallationData().getId().empty());
}

TEST(InstallationData, ExpiresOnlyAfterExactlyOneHour) {
  const InstallationData data;
  EXPECT_FALSE(data.isExpiredAt(data.createdAt + 3600s));
  EXPECT_TRUE(data.isExpiredAt(data.createdAt + 3600s + 1us));
  EXPECT_FALSE(data.isExpired());
}

TEST(InstallationData, ResultNamesAndAValueOutsideThem) {
  EXPECT_EQ(fmt::format("{}", Result::BuildSelectionError), "BuildSelectionError");
  EXPECT_EQ(fmt::format("{}", Result::Success), "Success");
  try {
    (void)fmt::format("{}", static_cast<Result>(6));
    FAIL() << "a name for 6";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type InstallationData::Result(6) to its weak type "
                 "mapping.");
  }
}

}  // namespace
}  // namespace tavrel::website_data
