#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/masking.h"

namespace tavrel::json {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(MaskedJsonText, MasksSensitiveMembersAtAnyDepthAndKeepsTheRest) {
  const auto masked = maskedJsonText(
      R"({"Command":"LoginSuccess","Arguments":{"AuthorizationCode":"abcdefghijklmnopqrstuvwxyz",)"
      R"("nested":[{"refresh_token":"0123456789abcdefghij"},{"title":"Hero"}],"branchPassword":{"x":"longsecretvalue1"}}})");
  for (const char* secret : {"abcdefghijklmnopqrstuvwxyz", "0123456789abcdefghij", "longsecretvalue1"})
    EXPECT_THAT(masked, Not(HasSubstr(secret))) << secret;
  EXPECT_THAT(masked, HasSubstr(R"("Command":"LoginSuccess")"));
  EXPECT_THAT(masked, HasSubstr(R"("title":"Hero")"));
  EXPECT_THAT(masked, HasSubstr("..."));
}

TEST(MaskedJsonText, TextsThatAreNotJsonAreJudgedAsFreeText) {
  EXPECT_EQ(maskedJsonText("plain words"), "plain words");
  EXPECT_THAT(maskedJsonText("password=hunter2hunter2hunter2"), Not(HasSubstr("hunter2hunter2hunter2")));
  EXPECT_EQ(maskedJsonText(R"({"a":null,"b":[1,2]})"), R"({"a":null,"b":[1,2]})");
}

}  // namespace
}  // namespace tavrel::json
