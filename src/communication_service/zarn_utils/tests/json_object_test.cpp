#include <gtest/gtest.h>

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/json/json_object.h"

namespace {

zarn::JsonObject ParsedObject(const std::string& text) {
  zarn::JsonObject object;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, object)) << object.GetErrorMessage();
  return object;
}

TEST(JsonObject, ParseRefusesWhatIsNotAnObjectAndLeavesAnEmptyDocument) {
  zarn::JsonObject object = ParsedObject(R"({"a": 1})");
  EXPECT_FALSE(zarn::JsonObject::Parse("[]", object));
  EXPECT_EQ(object.GetErrorMessage(), "The root of parsed JSON is not an object");
  EXPECT_EQ(object.ToString(), "{}\n");
  EXPECT_FALSE(zarn::JsonObject::Parse("null", object));
  EXPECT_EQ(object.GetErrorMessage(), "The root of parsed JSON is not an object");
  EXPECT_FALSE(zarn::JsonObject::Parse("{\"a\": ", object));
  EXPECT_EQ(object.GetErrorMessage().rfind("Invalid JSON: ", 0), 0u) << object.GetErrorMessage();
  EXPECT_EQ(object.GetLength(), 0u);

  zarn::JsonArray array;
  EXPECT_FALSE(zarn::JsonArray::Parse("{}", array));
  EXPECT_EQ(array.GetErrorMessage(), "The root of parsed JSON is not an array");
}

TEST(JsonObject, MissingAndNullMembersFailOnlyWhenRequired) {
  zarn::JsonObject object = ParsedObject(R"({"empty": null})");
  std::string text = "kept";
  EXPECT_FALSE(object.Get("absent", text, true));
  EXPECT_EQ(object.GetErrorMessage(), "There is no field called \"absent\" of any type");
  EXPECT_FALSE(object.Get("empty", text, true));
  EXPECT_EQ(object.GetErrorMessage(), "Required field called \"empty\" is null");
  EXPECT_TRUE(object.Get("absent", text, false));
  EXPECT_TRUE(object.Get("empty", text, false));
  EXPECT_EQ(text, "kept");

  std::optional<std::string> optional;
  EXPECT_TRUE(object.Get("absent", optional, false));
  EXPECT_FALSE(optional.has_value());
}

TEST(JsonObject, FailedReadExplainsFieldExpectedTypeAndFoundValue) {
  zarn::JsonObject object = ParsedObject(R"({"count": "abc", "n": 1.5, "flag": true, "list": [1, 2], "o": {}})");
  std::int32_t count = 7;
  EXPECT_FALSE(object.Get("count", count, true));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(object.GetErrorMessage(), "Failed to read field \"count\" as type=int; itemType=string, itemValue=abc");

  const struct {
    const char* field;
    std::string expected;
  } cases[] = {
      {"n", "Failed to read field \"n\" as type=int; itemType=double, itemValue=1.500000"},
      {"flag", "Failed to read field \"flag\" as type=int; itemType=bool, itemValue=1"},
      {"list", "Failed to read field \"list\" as type=int; itemType=array, itemValue=(array of 2 elements)"},
      {"o", "Failed to read field \"o\" as type=int; itemType=object, itemValue=(object)"},
  };
  for (const auto& each : cases) {
    EXPECT_FALSE(object.Get(each.field, count, true));
    EXPECT_EQ(object.GetErrorMessage(), each.expected);
  }

  zarn::JsonObject empty = ParsedObject(R"({"s": ""})");
  bool flag = false;
  EXPECT_FALSE(empty.Get("s", flag, true));
  EXPECT_EQ(empty.GetErrorMessage(), "Failed to read field \"s\" as type=boolean; itemType=string");
}

TEST(JsonObject, NumbersConvertOnlyWithinTheirType) {
  zarn::JsonObject object = ParsedObject(
      R"({"whole": 3.0, "half": 3.5, "minus": -1, "big": 4294967296, "huge": 18446744073709551615, "yes": true})");
  std::int32_t int32 = 0;
  std::uint32_t uint32 = 0;
  std::int64_t int64 = 0;
  std::uint64_t uint64 = 0;
  double real = 0;
  float single = 0;
  EXPECT_TRUE(object.Get("whole", int32, true));
  EXPECT_EQ(int32, 3);
  EXPECT_FALSE(object.Get("half", int32, true));
  EXPECT_FALSE(object.Get("minus", uint32, true));
  EXPECT_FALSE(object.Get("minus", uint64, true));
  EXPECT_FALSE(object.Get("big", uint32, true));
  EXPECT_FALSE(object.Get("big", int32, true));
  EXPECT_TRUE(object.Get("big", int64, true));
  EXPECT_EQ(int64, 4294967296);
  EXPECT_FALSE(object.Get("huge", int64, true));
  EXPECT_TRUE(object.Get("huge", uint64, true));
  EXPECT_EQ(uint64, 18446744073709551615u);
  EXPECT_FALSE(object.Get("yes", real, true));
  EXPECT_EQ(object.GetErrorMessage(), "Failed to read field \"yes\" as type=double; itemType=bool, itemValue=1");
  EXPECT_FALSE(object.Get("yes", single, true));
  EXPECT_TRUE(object.Get("half", real, true));
  EXPECT_EQ(real, 3.5);
}

TEST(JsonObject, ConversionFunctionReadsText) {
  zarn::JsonObject object = ParsedObject(R"({"port": "8080", "bad": "x", "number": 5})");
  const auto toPort = [](const std::string& text, int& port) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(text);
    return true;
  };
  int port = 1;
  EXPECT_TRUE(object.Get("port", port, toPort, true));
  EXPECT_EQ(port, 8080);
  EXPECT_FALSE(object.Get("bad", port, toPort, true));
  EXPECT_EQ(port, 8080);
  EXPECT_EQ(object.GetErrorMessage(),
            "Failed to read field \"bad\" as type=specified type; itemType=string, itemValue=x");
  EXPECT_FALSE(object.Get("number", port, toPort, true));
  EXPECT_EQ(object.GetErrorMessage(), "Failed to read field \"number\" as type=string; itemType=int, itemValue=5");
}

TEST(JsonObject, IsNullOfAMissingMemberAddsItAsNull) {
  zarn::JsonObject object;
  EXPECT_FALSE(object.Has("x"));
  EXPECT_TRUE(object.IsNull("x"));
  EXPECT_TRUE(object.Has("x"));
  EXPECT_EQ(object.ToString(), "{\"x\":null}\n");
}

TEST(JsonObject, ViewsShareTheDocumentAndOutliveTheParsingVariable) {
  zarn::JsonObject inner;
  {
    zarn::JsonObject outer = ParsedObject(R"({"inner": {"name": "a"}})");
    ASSERT_TRUE(outer.Get("inner", inner, true));
  }
  std::string name;
  EXPECT_TRUE(inner.Get("name", name, true));
  EXPECT_EQ(name, "a");
  EXPECT_FALSE(inner.Get("missing", name, true));

  zarn::JsonObject root;
  zarn::JsonObject child = root.InsertObject("child");
  child.GetRawValue()["k"] = 1;
  zarn::JsonArray list = root.InsertArray("list");
  list.InsertObject().GetRawValue()["v"] = true;
  EXPECT_EQ(root.ToString(), "{\"child\":{\"k\":1},\"list\":[{\"v\":true}]}\n");
  EXPECT_FALSE(child.Get("k", name, true));
  EXPECT_EQ(root.GetErrorMessage(), child.GetErrorMessage());
}

TEST(JsonObject, PatchReplacesMembersWholeAndNullRemoves) {
  zarn::JsonObject target = ParsedObject(R"({"keep": 1, "nested": {"a": 1, "b": 2}, "gone": "x"})");
  const zarn::JsonObject patch = ParsedObject(R"({"nested": {"c": 3}, "gone": null, "added": [1]})");
  target.Patch(patch);
  EXPECT_EQ(target.ToString(), "{\"added\":[1],\"keep\":1,\"nested\":{\"c\":3}}\n");
}

TEST(JsonArray, IndexesBeyondTheEndGrowTheArray) {
  zarn::JsonArray array;
  ASSERT_TRUE(zarn::JsonArray::Parse(R"(["a", 2])", array));
  std::string text;
  EXPECT_TRUE(array.Get(0, text));
  EXPECT_EQ(text, "a");
  EXPECT_FALSE(array.Get(1, text));
  EXPECT_EQ(array.GetErrorMessage(), "Failed to read item at index 1 as type=string; itemType=int, itemValue=2");
  EXPECT_FALSE(array.Has(3));
  EXPECT_TRUE(array.IsNull(3));
  EXPECT_EQ(array.GetLength(), 4u);
  EXPECT_FALSE(array.Get(5, text));
  EXPECT_EQ(array.GetLength(), 6u);
  array.InsertArray(7);
  EXPECT_EQ(array.ToString(), "[\"a\",2,null,null,null,null,null,[]]\n");
  array.Resize(1);
  EXPECT_EQ(array.ToString(), "[\"a\"]\n");
}

TEST(JsonObject, IteratorWalksMemberNames) {
  zarn::JsonObject object = ParsedObject(R"({"b": 1, "a": 2})");
  std::vector<std::string> names;
  for (auto iterator = object.GetIterator(); iterator.HasNext(); ++iterator) {
    std::string name;
    ASSERT_TRUE(iterator.GetKey(name));
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

  auto orphan = zarn::JsonObject(ParsedObject(R"({"x": 1})")).GetIterator();
  std::string name;
  EXPECT_FALSE(orphan.GetKey(name));
  std::string value;
  EXPECT_FALSE(orphan.GetValue(value));
}

TEST(JsonObject, IteratorReadsMemberValuesWithTheValueReader) {
  zarn::JsonObject object = ParsedObject(R"({"a": "x", "b": 5, "c": {"v": "y"}})");
  auto iterator = object.GetIterator();
  std::string text;
  ASSERT_TRUE(iterator.GetValue(text));
  EXPECT_EQ(text, "x");
  ++iterator;
  EXPECT_FALSE(iterator.GetValue(text));
  EXPECT_EQ(object.GetErrorMessage(), "string; itemType=int, itemValue=5");
  ++iterator;
  zarn::JsonObject inner;
  ASSERT_TRUE(iterator.GetValue(inner));
  ASSERT_TRUE(inner.Get("v", text, true));
  EXPECT_EQ(text, "y");
}

}  // namespace
