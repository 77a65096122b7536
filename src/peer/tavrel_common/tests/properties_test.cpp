#include "peer/tavrel_common/properties.h"

#include <gtest/gtest.h>

#include "peer/protocols/peer_common.pb.h"
#include "peer/tavrel_common/properties_converters.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

Pairs Entries(const Properties& properties) {
  Pairs pairs;
  for (auto entry = properties.Begin(); entry != properties.End(); ++entry) {
    pairs.emplace_back(entry->GetName(), entry->GetValue());
  }
  return pairs;
}

Pairs Updates(const PropertiesDiff& diff) { return Pairs(diff.UpdatesBegin(), diff.UpdatesEnd()); }
Names Deletions(const PropertiesDiff& diff) { return Names(diff.DeletionsBegin(), diff.DeletionsEnd()); }

zarn_1_92_2::JsonObject Parsed(const std::string& text) {
  zarn_1_92_2::JsonObject object;
  EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
  return object;
}

Properties Committed(const Pairs& pairs) {
  Properties::Builder builder;
  for (const auto& [name, value] : pairs) builder.Set(name, value);
  return builder.Build();
}

TEST(PropertiesTest, SetTracksRealChangesOnly) {
  Properties properties;
  EXPECT_TRUE(properties.Set("a", "1"));
  properties.Commit();
  EXPECT_FALSE(properties.Set("a", "1"));
  EXPECT_FALSE(properties.IsChanged());
  EXPECT_FALSE(properties[0].IsChanged());
  EXPECT_TRUE(properties.CreateDiff().IsEmpty());

  // A value set back to what it was still counts as an update.
  EXPECT_TRUE(properties.Set("a", "2"));
  EXPECT_TRUE(properties.Set("a", "1"));
  EXPECT_EQ(Updates(properties.CreateDiff()), (Pairs{{"a", "1"}}));
}

TEST(PropertiesTest, DeletingAndStoringAgainMovesTheNameToTheEnd) {
  Properties properties;
  properties.Set("a", "1");
  properties.Set("b", "x");
  properties.Commit();
  EXPECT_TRUE(properties.Delete("a"));
  EXPECT_FALSE(properties.Delete("a"));
  EXPECT_FALSE(properties.Delete("never"));
  EXPECT_TRUE(properties.Set("a", "2"));

  const PropertiesDiff diff = properties.CreateDiff();
  EXPECT_EQ(Updates(diff), (Pairs{{"a", "2"}}));
  EXPECT_TRUE(Deletions(diff).empty());
  EXPECT_EQ(Entries(properties), (Pairs{{"b", "x"}, {"a", "2"}}));
}

TEST(PropertiesTest, InsertNeverReplacesAndKeepsTheGivenFlag) {
  Properties properties;
  properties.Set("k", "old");
  EXPECT_FALSE(properties.Insert(Property("k", "new")));
  EXPECT_EQ(properties.GetValue("k"), "old");
  properties.Commit();

  properties.Delete("k");
  Property unchanged("k", "back");
  unchanged.Commit();
  EXPECT_TRUE(properties.Insert(unchanged));
  EXPECT_TRUE(properties.IsChanged());
  EXPECT_TRUE(properties.CreateDiff().IsEmpty());
  EXPECT_EQ(properties.GetValue("k"), "back");
}

TEST(PropertiesTest, ClearReportsNothingDeleted) {
  Properties properties;
  properties.Set("a", "1");
  properties.Commit();
  properties.Delete("a");
  properties.Set("b", "2");
  properties.Clear();
  EXPECT_TRUE(properties.IsEmpty());
  EXPECT_FALSE(properties.IsChanged());
  EXPECT_TRUE(properties.CreateDiff().IsEmpty());
}

TEST(PropertiesTest, StorageOrderForEntriesAndNameOrderForDifferences) {
  Properties properties = Committed({{"b", "1"}, {"a", "1"}});
  EXPECT_EQ(Entries(properties), (Pairs{{"b", "1"}, {"a", "1"}}));
  EXPECT_FALSE(properties.IsChanged());
  properties.Set("b", "2");
  properties.Set("a", "2");
  EXPECT_EQ(Updates(properties.CreateDiff()), (Pairs{{"a", "2"}, {"b", "2"}}));

  // Entries in another order make another map; flags and deletions do not.
  Properties reordered = Committed({{"a", "2"}, {"b", "2"}});
  EXPECT_NE(properties, reordered);
  Properties same = Committed({{"b", "2"}, {"a", "2"}});
  same.Set("gone", "x");
  same.Commit();
  same.Delete("gone");
  EXPECT_EQ(properties, same);
}

TEST(PropertiesTest, MissingNamesReadEmptyAndIndexesAreChecked) {
  Properties properties;
  properties.Set("empty", "");
  EXPECT_EQ(properties.GetValue("missing"), "");
  EXPECT_EQ(properties.GetValue("empty"), "");
  EXPECT_EQ(properties[0].GetName(), "empty");
  EXPECT_THROW(properties[1], zarn_1_92_2::InvalidArgumentError);
  EXPECT_THROW(Properties()[0], zarn_1_92_2::InvalidArgumentError);
}

TEST(PropertiesTest, BuilderEntriesAreUnchangedAndTheFirstInsertWins) {
  Properties::Builder builder;
  builder.Set("a", "1").Set("a", "2").Insert(Property("b", "x")).Insert(Property("b", "y"));
  const Properties built = builder.Build();
  EXPECT_EQ(Entries(built), (Pairs{{"a", "2"}, {"b", "x"}}));
  EXPECT_EQ(built.UpdatesBegin(), built.UpdatesEnd());
}

TEST(PropertiesTest, MergeKeepsTheEffectOfApplyingBothInOrder) {
  struct Case {
    PropertiesDiff earlier;
    PropertiesDiff later;
    Pairs updates;
    Names deletions;
  };
  const Case cases[] = {
      {PropertiesDiff({}, {"x"}), PropertiesDiff({{"x", "1"}}, {}), {{"x", "1"}}, {}},
      {PropertiesDiff({{"x", "1"}}, {}), PropertiesDiff({}, {"x"}), {}, {"x"}},
      {PropertiesDiff({{"x", "1"}}, {"y"}), PropertiesDiff(), {{"x", "1"}}, {"y"}},
      {PropertiesDiff({{"x", "1"}}, {}), PropertiesDiff({{"x", "2"}}, {"x"}), {}, {"x"}},
      {PropertiesDiff({{"x", "1"}}, {}), PropertiesDiff({{"y", "2"}}, {}), {{"x", "1"}, {"y", "2"}}, {}},
  };
  for (const Case& c : cases) {
    PropertiesDiff merged = c.earlier;
    merged.Merge(c.later);
    EXPECT_EQ(Updates(merged), c.updates);
    EXPECT_EQ(Deletions(merged), c.deletions);

    Properties direct = Committed({{"x", "0"}, {"y", "0"}});
    direct.ApplyDiff(c.earlier).ApplyDiff(c.later);
    Properties once = Committed({{"x", "0"}, {"y", "0"}});
    once.ApplyDiff(merged);
    EXPECT_EQ(Entries(direct).size(), Entries(once).size());
    for (const auto& [name, value] : Entries(direct)) EXPECT_EQ(once.GetValue(name), value) << name;
  }
  PropertiesDiff reset({{"x", "1"}}, {"y"});
  reset.Reset();
  EXPECT_TRUE(reset.IsEmpty());
}

TEST(PropertiesTest, ApplyDiffDeletesANameItAlsoUpdatesAndDoesNotCommit) {
  Properties properties = Committed({{"x", "0"}, {"z", "0"}});
  properties.ApplyDiff(PropertiesDiff({{"x", "1"}, {"y", "1"}}, {"x"}));
  EXPECT_EQ(Entries(properties), (Pairs{{"z", "0"}, {"y", "1"}}));
  EXPECT_TRUE(properties.IsChanged());
  EXPECT_EQ(Deletions(properties.CreateDiff()), (Names{"x"}));
}

TEST(PropertiesJsonTest, PlainFormReadsStringsOnlyAndReplacesTheTarget) {
  Properties target;
  target.Set("old", "1");

  zarn_1_92_2::JsonObject bad = Parsed(R"({"a": "x", "n": 5})");
  EXPECT_FALSE(PropertiesJsonConverter::Convert(bad, target));
  EXPECT_EQ(bad.GetErrorMessage(), "string; itemType=int, itemValue=5");
  EXPECT_EQ(Entries(target), (Pairs{{"old", "1"}}));
  EXPECT_FALSE(PropertiesJsonConverter::Convert(Parsed(R"({"a": null})"), target));

  ASSERT_TRUE(PropertiesJsonConverter::Convert(Parsed(R"({"b": "2", "a": ""})"), target));
  EXPECT_EQ(Entries(target), (Pairs{{"a", ""}, {"b", "2"}}));
  EXPECT_FALSE(target.IsChanged());
  EXPECT_TRUE(target.CreateDiff().IsEmpty());
}

TEST(PropertiesJsonTest, PlainFormWritesMapsAndDifferences) {
  zarn_1_92_2::JsonObject json = Parsed(R"({"keep": "k", "a": "old"})");
  PropertiesJsonConverter::Convert(Committed({{"a", "1"}, {"b", "2"}}), json);
  EXPECT_EQ(json.ToString(), "{\"a\":\"1\",\"b\":\"2\",\"keep\":\"k\"}\n");

  zarn_1_92_2::JsonObject diff;
  PropertiesDiffJsonConverter::Convert(PropertiesDiff({{"x", "1"}, {"y", "2"}}, {"x", "z"}), diff);
  EXPECT_EQ(diff.ToString(), "{\"x\":null,\"y\":\"2\",\"z\":null}\n");
}

TEST(PropertiesJsonTest, UserFormWrapsEveryValue) {
  Properties target = Committed({{"old", "1"}});
  for (const char* bad : {R"({"a": {}})", R"({"a": {"value": null}})", R"({"a": {"value": 3}})", R"({"a": "x"})"}) {
    zarn_1_92_2::JsonObject json = Parsed(bad);
    EXPECT_FALSE(UserPropertiesJsonConverter::Convert(json, target)) << bad;
    EXPECT_FALSE(json.GetErrorMessage().empty()) << bad;
  }
  EXPECT_EQ(Entries(target), (Pairs{{"old", "1"}}));

  ASSERT_TRUE(UserPropertiesJsonConverter::Convert(Parsed(R"({"a": {"value": "1", "extra": 2}})"), target));
  EXPECT_EQ(Entries(target), (Pairs{{"a", "1"}}));

  zarn_1_92_2::JsonObject written;
  UserPropertiesJsonConverter::Convert(Committed({{"b", "2"}}), written);
  EXPECT_EQ(written.ToString(), "{\"b\":{\"value\":\"2\"}}\n");
  zarn_1_92_2::JsonObject diff;
  UserPropertiesDiffJsonConverter::Convert(PropertiesDiff({{"a", "1"}}, {"c"}), diff);
  EXPECT_EQ(diff.ToString(), "{\"a\":{\"value\":\"1\"},\"c\":null}\n");
}

TEST(PropertiesPbTest, FirstElementOfANameWinsAndWritingAppendsEveryEntry) {
  PropertyMessages messages;
  for (const auto& [name, value] : Pairs{{"k", "first"}, {"j", ""}, {"k", "second"}}) {
    auto* message = messages.Add();
    message->set_name(name);
    message->set_value(value);
  }
  Properties properties;
  ASSERT_TRUE(PropertiesPbConverter::Convert(messages, properties));
  EXPECT_EQ(Entries(properties), (Pairs{{"k", "first"}, {"j", ""}}));
  EXPECT_FALSE(properties.IsChanged());

  PropertiesPbConverter::Convert(properties, messages);
  ASSERT_EQ(messages.size(), 5);
  EXPECT_EQ(messages[4].name(), "j");
  EXPECT_TRUE(messages[4].has_value());
}

}  // namespace
}  // namespace tavrel::common_1_92_2
