#include "fundamentals/json_message_builder.h"

#include <functional>
#include <limits>

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

namespace tavrel::fundamentals {
namespace {

using namespace literals;
using Builder = JsonMessageBuilder;

struct TextCase {
  std::string description;
  std::function<void(Builder&)> fill;
  std::string expected;
};

std::string withNul() { return std::string("a\0b", 3); }

TEST(JsonMessageBuilderTest, WritesExactTexts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const std::vector<TextCase> cases = {
      {"empty builder", [](Builder&) {}, R"({})"},
      {"command without arguments", [](Builder& b) { b.makeCommand("ShowFriendsWindow"); },
       R"({"Arguments":{},"Command":"ShowFriendsWindow"})"},
      {"members in name order",
       [](Builder& b) { b.makeCommand("C").addStringProperty("b", "x").addNumericSignedProperty("a", -5); },
       R"({"Arguments":{"a":-5,"b":"x"},"Command":"C"})"},
      {"problem report", [](Builder& b) { b.makeProblemReport("R").addBoolProperty("f", true); },
       R"({"Arguments":{"f":true},"ProblemReport":"R"})"},
      {"byte order of names",
       [](Builder& b) { b.root().addNull("z").addNull("\xC3\xA9").addNull("ab").addNull("a").addNull("B"); },
       "{\"B\":null,\"a\":null,\"ab\":null,\"z\":null,\"\xC3\xA9\":null}"},
      {"replaced member keeps its place",
       [](Builder& b) {
         b.root().addNumericSignedProperty("a", 1).addBoolProperty("b", false).addStringProperty("a", "2");
       },
       R"({"a":"2","b":false})"},
      {"second command drops the first arguments",
       [](Builder& b) {
         b.makeCommand("First").addBoolProperty("x", true);
         b.makeCommand("Second");
       },
       R"({"Arguments":{},"Command":"Second"})"},
      {"command with arguments text", [](Builder& b) { b.makeCommand("C", R"({"k":1})"); },
       R"({"Arguments":{"k":1},"Command":"C"})"},
      {"command with empty arguments text", [](Builder& b) { b.makeCommand("C", ""); },
       R"({"Arguments":{},"Command":"C"})"},
      {"literals verbatim",
       [](Builder& b) {
         b.root().addObjectFromLiteral("e", "").addObjectFromLiteral("l", "[1,2]").addObjectFromLiteral("n", "abc");
       },
       R"({"e":{},"l":[1,2],"n":abc})"},
      {"arrays",
       [](Builder& b) {
         b.root()
             .addStringArrayProperty("empty", {})
             .addStringArrayProperty("one", {"x"})
             .addStringArrayProperty("two", {"x", "y"});
       },
       R"({"empty":[  ],"one":[ "x" ],"two":[ "x", "y" ]})"},
      {"mixed array",
       [](Builder& b) {
         auto object = std::make_shared<Builder::JsonObject>();
         object->addNumericUnsignedProperty("n", 1);
         b.root().addArrayProperty(
             "m", {object, std::make_shared<Builder::JsonString>("s"), std::make_shared<Builder::JsonBoolean>(false),
                   std::make_shared<Builder::JsonArray>(std::vector<std::shared_ptr<Builder::JsonVar>>{})});
       },
       R"({"m":[ {"n":1}, "s", false, [  ] ]})"},
      {"nested objects",
       [](Builder& b) {
         auto& child = b.root().addObject("child");
         child.addObject("grandchild").addNumericSignedProperty("v", 0);
         child.addNumericSignedProperty("a", 1);
       },
       R"({"child":{"a":1,"grandchild":{"v":0}}})"},
      {"integer limits",
       [](Builder& b) {
         b.root()
             .addNumericSignedProperty("min", std::numeric_limits<std::int64_t>::min())
             .addNumericSignedProperty("max", std::numeric_limits<std::int64_t>::max())
             .addNumericUnsignedProperty("umax", std::numeric_limits<std::uint64_t>::max());
       },
       R"({"max":9223372036854775807,"min":-9223372036854775808,"umax":18446744073709551615})"},
      {"floats in shortest form",
       [](Builder& b) {
         b.root()
             .addFloatProperty("a", 3.0f)
             .addFloatProperty("b", 1.5f)
             .addFloatProperty("c", 0.1f)
             .addFloatProperty("d", 0.5f)
             .addFloatProperty("e", -2.0f)
             .addFloatProperty("f", 1e-7f)
             .addFloatProperty("g", 3.4028235e38f)
             .addFloatProperty("h", 16777216.0f);
       },
       R"({"a":3,"b":1.5,"c":0.1,"d":0.5,"e":-2,"f":1e-07,"g":3.4028235e+38,"h":16777216})"},
      {"not-a-number and infinities are null",
       [=](Builder& b) {
         b.root()
             .addFloatProperty("nan", nan)
             .addFloatProperty("inf", infinity)
             .addNullableFloatProperty("minusInf", -infinity);
       },
       R"({"inf":null,"minusInf":null,"nan":null})"},
      {"nullable values present",
       [](Builder& b) {
         b.root()
             .addNullableStringProperty("s", std::string("x"))
             .addNullableBoolProperty("b", true)
             .addNullableFloatProperty("f", 0.25f)
             .addNullableNumericSignedProperty("i", -1)
             .addNullableGameReleaseKeyProperty("k", "steam_730"_grk);
       },
       R"({"b":true,"f":0.25,"i":-1,"k":"steam_730","s":"x"})"},
      {"nullable values absent",
       [](Builder& b) {
         b.root()
             .addNullableStringProperty("s", nullopt)
             .addNullableBoolProperty("b", nullopt)
             .addNullableFloatProperty("f", nullopt)
             .addNullableNumericSignedProperty("i", nullopt)
             .addNullableGameReleaseKeyProperty("k", nullopt);
       },
       R"({"b":null,"f":null,"i":null,"k":null,"s":null})"},
      {"backslash and quote", [](Builder& b) { b.root().addStringProperty("s", R"(a\"b)"); }, R"({"s":"a\\\"b"})"},
      {"control characters escaped", [](Builder& b) { b.root().addStringProperty("s", "l\nt\tr\rb\bf\f\x01\x1f"); },
       R"({"s":"l\nt\tr\rb\bf\f\u0001\u001f"})"},
      {"NUL escaped", [](Builder& b) { b.root().addStringProperty("s", withNul()); }, R"({"s":"a\u0000b"})"},
      {"slash, DEL and UTF-8 unchanged",
       [](Builder& b) { b.root().addStringProperty("s", "a/b\x7f\xC3\xA9\xE2\x80\xA8"); },
       "{\"s\":\"a/b\x7f\xC3\xA9\xE2\x80\xA8\"}"},
      {"wide string", [](Builder& b) { b.root().addWStringProperty("w", L"Grüße \"\n"); },
       "{\"w\":\"Gr\xC3\xBC\xC3\x9F"
       "e \\\"\\n\"}"},
  };
  for (const auto& testCase : cases) {
    Builder builder;
    testCase.fill(builder);
    EXPECT_EQ(builder.toString(), testCase.expected) << testCase.description;
  }
}

TEST(JsonMessageBuilderTest, TextsWithControlCharactersAndNonFiniteFloatsParse) {
  std::string allControls;
  for (int code = 0; code < 0x20; ++code) {
    allControls.push_back(static_cast<char>(code));
  }
  allControls += "\\\"/end";

  Builder builder;
  auto& arguments = builder.makeCommand("Update");
  arguments.addStringProperty("text", allControls)
      .addWStringProperty("wide", L"line\nnext\t\x01")
      .addFloatProperty("nan", std::numeric_limits<float>::quiet_NaN())
      .addFloatProperty("inf", -std::numeric_limits<float>::infinity())
      .addFloatProperty("small", 1e-7f)
      .addStringArrayProperty("list", {"a\nb", ""});

  Poco::JSON::Parser parser;
  const Poco::Dynamic::Var parsed = parser.parse(builder.toString());
  const auto root = parsed.extract<Poco::JSON::Object::Ptr>();
  EXPECT_EQ(root->getValue<std::string>("Command"), "Update");
  const auto parsedArguments = root->getObject("Arguments");
  EXPECT_EQ(parsedArguments->getValue<std::string>("text"), allControls);
  EXPECT_EQ(parsedArguments->getValue<std::string>("wide"), "line\nnext\t\x01");
  EXPECT_TRUE(parsedArguments->isNull("nan"));
  EXPECT_TRUE(parsedArguments->isNull("inf"));
  EXPECT_FLOAT_EQ(static_cast<float>(parsedArguments->getValue<double>("small")), 1e-7f);
  const auto list = parsedArguments->getArray("list");
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->getElement<std::string>(0), "a\nb");
  EXPECT_EQ(list->getElement<std::string>(1), "");
}

TEST(JsonMessageBuilderTest, LookupAndSharing) {
  Builder builder;
  auto& arguments = builder.makeCommand("C");
  arguments.addNumericSignedProperty("n", 7).addNull("none");
  const std::string before = builder.toString();

  EXPECT_EQ(arguments.get("missing"), nullptr);
  EXPECT_FALSE(arguments.containsObject("missing"));
  EXPECT_EQ(builder.toString(), before);
  EXPECT_TRUE(arguments.containsObject("none"));
  ASSERT_NE(arguments.get("n"), nullptr);
  EXPECT_EQ(arguments.get("n")->toString(), "7");

  // One value in two arrays; later changes to it show in both.
  auto shared = std::make_shared<Builder::JsonObject>();
  arguments.addArrayProperty("first", {shared}).addArrayProperty("second", {shared, shared});
  shared->addBoolProperty("seen", true);
  EXPECT_EQ(builder.toString(),
            R"({"Arguments":{"first":[ {"seen":true} ],"n":7,"none":null,"second":[ {"seen":true}, {"seen":true} ]},)"
            R"("Command":"C"})");

  // The text is built anew on every call.
  arguments.addBoolProperty("late", false);
  EXPECT_NE(builder.toString().find(R"("late":false)"), std::string::npos);
}

TEST(JsonMessageBuilderTest, DirectlyCreatedValues) {
  EXPECT_EQ(Builder::JsonString("q\"").toString(), R"("q\"")");
  EXPECT_EQ(Builder::JsonWString(L"").toString(), R"("")");
  EXPECT_EQ(Builder::JsonFloat(2.0f).toString(), "2");
  EXPECT_EQ(Builder::JsonNumericSigned(-5).toString(), "-5");
  EXPECT_EQ(Builder::JsonNumericUnsigned(0).toString(), "0");
  EXPECT_EQ(Builder::JsonBoolean(true).toString(), "true");
  EXPECT_EQ(Builder::JsonObjectLiteral("null").toString(), "null");
  EXPECT_EQ(Builder::JsonObject().toString(), "{}");
}

}  // namespace
}  // namespace tavrel::fundamentals
