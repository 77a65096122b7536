#include "client_base/extras_id.h"

#include <sstream>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"

namespace tavrel::client_base {
namespace {

using fundamentals::ProductId;

std::string errorOf(const std::string& productId, const std::string& goodyId) {
  try {
    ExtrasId{ProductId{productId}, goodyId};
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  return "no error";
}

TEST(ExtrasId, TrimsTheGoodyAndRefusesEmptyIds) {
  const ExtrasId extra{ProductId{"12"}, " 55 "};
  EXPECT_EQ(extra.goodyId(), "55");
  EXPECT_EQ(extra.productId(), ProductId{"12"});
  EXPECT_FALSE(extra.empty());
  EXPECT_EQ(errorOf("", "55"), "The associated product ID for the goody '55' cannot be empty.");
  EXPECT_EQ(errorOf("12", "   "), "The goody ID for the product '12' cannot be empty.");
  EXPECT_TRUE(ExtrasId::Empty.empty());
  EXPECT_TRUE(ExtrasId::Empty.productId().empty());
}

TEST(ExtrasId, ComparesAndOrdersAsText) {
  const ExtrasId product2{ProductId{"2"}, "1"};
  const ExtrasId product10{ProductId{"10"}, "9"};
  EXPECT_TRUE(product10 < product2);
  EXPECT_FALSE(product2 < product10);
  EXPECT_TRUE((ExtrasId{ProductId{"2"}, "1"} < ExtrasId{ProductId{"2"}, "2"}));
  EXPECT_EQ(product2, (ExtrasId{ProductId{"2"}, "1"}));
  EXPECT_NE(product2, (ExtrasId{ProductId{"2"}, "3"}));
  EXPECT_NE(product2, ExtrasId::Empty);
}

TEST(ExtrasId, Prints) {
  const ExtrasId extra{ProductId{"12"}, "55"};
  EXPECT_EQ(fmt::format("{}", extra), "55 (12)");
  std::ostringstream stream;
  stream << extra;
  EXPECT_EQ(stream.str(), "55 (12)");
}

}  // namespace
}  // namespace tavrel::client_base
