#include <gtest/gtest.h>

#include <json/value.h>

#include <optional>
#include <string>

#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/time/time.h"

namespace {

using zarn_1_92_2::JsonArray;
using zarn_1_92_2::JsonObject;

TEST(PeerJson, AskingWhetherAMemberIsNullLeavesTheDocumentAlone) {
  JsonObject object;
  ASSERT_TRUE(JsonObject::Parse(R"({"a": null, "b": 1, "list": [1, null]})", object));
  EXPECT_TRUE(object.IsNull("a"));
  EXPECT_TRUE(object.IsNull("missing"));
  EXPECT_FALSE(object.IsNull("b"));
  EXPECT_FALSE(object.Has("missing"));
  JsonArray list;
  ASSERT_TRUE(object.Get("list", list, true));
  EXPECT_FALSE(list.IsNull(0));
  EXPECT_TRUE(list.IsNull(1));
  EXPECT_TRUE(list.IsNull(7));
  EXPECT_EQ(list.GetLength(), 2u);
  EXPECT_EQ(object.ToString(), "{\"a\":null,\"b\":1,\"list\":[1,null]}\n");
}

TEST(PeerJson, TypedReadsExplainWhatFailed) {
  JsonObject object;
  ASSERT_TRUE(JsonObject::Parse(R"({"limit": "abc", "flag": true, "items": [1, 2, 3], "window": "5 m"})", object));
  std::uint32_t limit = 0;
  EXPECT_FALSE(object.Get("limit", limit, true));
  EXPECT_EQ(object.GetErrorMessage(),
            "Failed to read field \"limit\" as type=unsigned int; itemType=string, itemValue=abc");
  std::int32_t flag = 0;
  EXPECT_FALSE(object.Get("flag", flag, true));
  EXPECT_EQ(object.GetErrorMessage(), "Failed to read field \"flag\" as type=int; itemType=bool, itemValue=1");
  std::string items;
  EXPECT_FALSE(object.Get("items", items, true));
  EXPECT_EQ(object.GetErrorMessage(),
            "Failed to read field \"items\" as type=string; itemType=array, itemValue=(array of 3 elements)");
  std::optional<std::string> absent;
  EXPECT_TRUE(object.Get("absent", absent, false));
  EXPECT_FALSE(absent);
  EXPECT_FALSE(object.Get("absent", absent, true));
  EXPECT_EQ(object.GetErrorMessage(), "There is no field called \"absent\" of any type");
  zarn_1_92_2::TimeInterval window;
  EXPECT_TRUE(object.Get("window", window, &zarn_1_92_2::TimeInterval::Parse, true));
  EXPECT_EQ(window.GetMicroseconds(), 300000000u);
  EXPECT_FALSE(JsonObject::Parse("[1,2]", object));
  EXPECT_EQ(object.GetErrorMessage(), "The root of parsed JSON is not an object");
}

TEST(PeerJson, PatchingWithTheNullValueRemovesMembers) {
  JsonObject base;
  ASSERT_TRUE(JsonObject::Parse(R"({"a": {"x": 1}, "b": 7})", base));
  JsonObject patch;
  patch.InsertObject("a").GetRawValue()["y"] = 2;
  patch.GetRawValue()["b"] = zarn_1_92_2::JsonValueReader::NULL_VALUE;
  base.Patch(patch);
  EXPECT_EQ(base.ToString(), "{\"a\":{\"y\":2}}\n");
}

}  // namespace
