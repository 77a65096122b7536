#include <gtest/gtest.h>

#include <regex>

#include "communication_service/zarn_utils/logging/logging_filter.h"

namespace {

TEST(ZarnLoggingFilter, CriteriaMatchContextAndMessageWhole) {
  const zarn::LoggingFilterCriteria http("Http.*", "");
  EXPECT_TRUE(http.Match("HttpClient", "anything"));
  EXPECT_FALSE(http.Match("Scheduler", "anything"));
  EXPECT_FALSE(http.Match("MyHttpClient", "anything"));
  const zarn::LoggingFilterCriteria everything("", "");
  EXPECT_TRUE(everything.Match("", ""));
  EXPECT_TRUE(everything.Match("X", "y"));
  const zarn::LoggingFilterCriteria both("Db", "Failed.*");
  EXPECT_TRUE(both.Match("Db", "Failed to open"));
  EXPECT_FALSE(both.Match("Db", "Opened"));
  EXPECT_EQ(both.ToString(), "classNameMatcher:(Db),messageContentMatcher:(Failed.*)");
}

TEST(ZarnLoggingFilter, ListsKeepEachPairOnce) {
  zarn::LoggingFilterCriteriaList list;
  list.AddCriteria("A", "b");
  list.AddCriteria("A", "b");
  list.AddCriteria("A", "");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.Match("A", "c"));
  EXPECT_FALSE(list.Match("B", "b"));
}

TEST(ZarnLoggingFilter, PositiveAndNegativeListsAndText) {
  zarn::LoggingFilter filter;
  EXPECT_TRUE(filter.IsEmpty());
  EXPECT_EQ(filter.ToString(), "positive:(),negative:()");
  filter.AddNegativeCriteria("", ".*secret.*");
  EXPECT_FALSE(filter.IsEmpty());
  EXPECT_TRUE(filter.IsPositiveEmpty());
  filter.AddCriteria("Http.*", "", true);
  filter.AddPositiveCriteria("Db", "");
  EXPECT_TRUE(filter.MatchPositive("HttpClient", "x"));
  EXPECT_FALSE(filter.MatchNegative("HttpClient", "x"));
  EXPECT_TRUE(filter.MatchNegative("Any", "a secret here"));
  EXPECT_EQ(filter.GetPositiveFilteringCriteriaList().size(), 2u);
  EXPECT_EQ(filter.ToString(),
            "positive:(classNameMatcher:(Http.*),messageContentMatcher:(),"
            "classNameMatcher:(Db),messageContentMatcher:()),"
            "negative:(classNameMatcher:(),messageContentMatcher:(.*secret.*))");
  EXPECT_THROW(filter.AddPositiveCriteria("[", ""), std::regex_error);
}

}  // namespace
