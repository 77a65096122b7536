#include "json/object.h"

#include "tests/support/thrown_message.h"

#include <gtest/gtest.h>

#include <Poco/Exception.h>
#include <Poco/JSON/JSONException.h>

#include <QByteArray>

#include <typeinfo>

using namespace tavrel;
using json::Object;
using json::Optional;

namespace {

class OtherError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

Object sample() {
  return *Object::parse(R"({"flag":true,"count":-7,"big":18446744073709551615,"ratio":0.5,"name":"caf\u00e9",)"
                        R"("nothing":null,"list":["a","b"],"numbers":[1,2,3],"inner":{"x":1},"mixed":[1,"two",{}]})");
}

using test_support::messageOf;

}  // namespace

TEST(JsonObject, TypedReadsOfEveryKind) {
  const auto object = sample();
  EXPECT_TRUE(object.get<bool>("flag"));
  EXPECT_EQ(object.get<int>("count"), -7);
  EXPECT_EQ(object.get<std::int8_t>("count"), -7);
  EXPECT_EQ(object.get<std::uint64_t>("big"), 18446744073709551615ull);
  EXPECT_DOUBLE_EQ(object.get<double>("ratio"), 0.5);
  EXPECT_FLOAT_EQ(object.get<float>("ratio"), 0.5f);
  EXPECT_EQ(object.get<std::string>("name"), "caf\xC3\xA9");
  EXPECT_EQ(object.get<std::vector<std::string>>("list"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(object.get<std::vector<std::uint16_t>>("numbers"), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(object.get<Object>("inner").get<int>("x"), 1);
  EXPECT_EQ(object.get<json::Array<std::string>>("list").values(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(object.get<Optional<int>>("count"), -7);
  EXPECT_EQ(object.get<Optional<int>>("missing"), std::nullopt);
}

TEST(JsonObject, NullAndMissingMembers) {
  auto object = sample();
  EXPECT_TRUE(object.has("nothing"));
  EXPECT_TRUE(object.isNull("nothing"));
  EXPECT_FALSE(object.has("missing"));
  EXPECT_TRUE(object.isNull("missing"));

  EXPECT_EQ(object.get<Optional<bool>>("nothing"), std::nullopt);
  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.get<bool>("nothing", "Test document");
            }).rfind(std::string("Cannot convert the value 'nothing' in 'Test document' to ") + typeid(bool).name(), 0),
            0u);

  const auto keysBefore = object.keys();
  EXPECT_FALSE(object.remove("missing"));
  EXPECT_EQ(object.keys(), keysBefore);
  EXPECT_TRUE(object.remove("nothing"));
  EXPECT_FALSE(object.has("nothing"));
}

TEST(JsonObject, ErrorTextsNameTheMemberAndTheContext) {
  const auto object = *Object::parse(R"({"a":1,"s":"text","o":{},"arr":[1,"x"]})");
  const auto missing = messageOf<json::JsonError>([&] { object.get<int>("b", "Remote config.json"); });
  EXPECT_EQ(missing.rfind("Failed to locate JSON field 'b'. Remote config.json: ", 0), 0u) << missing;

  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.get<int>("s", "ctx");
            }).rfind(std::string("Cannot convert the value 's' in 'ctx' to ") + typeid(int).name() + ": ", 0),
            0u);
  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.get<Object>("a", "ctx");
            }).rfind("The value 'a' in 'ctx' is not an object: ", 0),
            0u);
  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.get<std::vector<int>>("o", "ctx");
            }).rfind("The value 'o' in 'ctx' is not an array: ", 0),
            0u);
  // A list element that does not convert is named by its index.
  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.get<std::vector<int>>("arr", "ctx");
            }).rfind(std::string("Cannot convert the value '1' in 'ctx' to ") + typeid(int).name(), 0),
            0u);
  EXPECT_EQ(messageOf<json::JsonError>([&] {
              object.verifyHasKey("b", "ctx");
            }).rfind("Failed to locate JSON field 'b'. ctx: ", 0),
            0u);
}

TEST(JsonObject, CallerChosenExceptionTypeKeepsTheCause) {
  const auto object = *Object::parse(R"({"s":"text"})");
  try {
    object.get<int, OtherError>("s", "ctx");
    FAIL() << "nothing was thrown";
  } catch (const OtherError& error) {
    ASSERT_FALSE(error.rootTypes().empty());
  }
  EXPECT_THROW(object.verifyHasKey<OtherError>("b"), OtherError);
}

TEST(JsonObject, WritesEveryKindAndChains) {
  Object inner;
  inner.set("x", 1);
  json::Array<std::string> names;
  names.add("n1").add("n2");

  Object object;
  object.set("b", true)
      .set("i", -3)
      .set("u", std::uint64_t{5})
      .set("d", 1.5)
      .set("s", "literal")
      .set("str", std::string("text"))
      .set("inner", inner)
      .set("names", names)
      .set("list", std::vector<std::string>{"p", "q"})
      .set("emptyOptional", Optional<int>())
      .set("fullOptional", Optional<int>(4))
      .set("null", json::NullOpt);

  EXPECT_EQ(object.stringify(),
            R"({"b":true,"d":1.5,"emptyOptional":null,"fullOptional":4,"i":-3,"inner":{"x":1},)"
            R"("list":["p","q"],"names":["n1","n2"],"null":null,"s":"literal","str":"text","u":5})");

  // The written object is a copy: changing the source afterwards does not reach it.
  inner.set("x", 2);
  EXPECT_EQ(object.get<Object>("inner").get<int>("x"), 1);
  object.set("i", 9);
  EXPECT_EQ(object.get<int>("i"), 9);
}

TEST(JsonObject, CopiesShareNestedObjectsButNotTheMemberTable) {
  auto original = *Object::parse(R"({"inner":{"x":1}})");
  auto copy = original;
  copy.set("added", 1);
  EXPECT_FALSE(original.has("added"));

  copy.underlying().getObject("inner")->set("x", 2);
  EXPECT_EQ(original.get<Object>("inner").get<int>("x"), 2);
}

TEST(JsonObject, StringifyIsCompactInNameOrderWithRawUtf8) {
  const auto object = *Object::parse("{\"z\":\"\\u00e9\",\"a\":[1, 2],\n\"m\":{\"y\":1,\"b\":2}}");
  EXPECT_EQ(object.stringify(), "{\"a\":[1,2],\"m\":{\"b\":2,\"y\":1},\"z\":\"\xC3\xA9\"}");
  EXPECT_EQ(object.keys(), (std::vector<std::string>{"a", "m", "z"}));
  EXPECT_EQ(fundamentals::toQByteArray(object), QByteArray(object.stringify().c_str()));
}

TEST(JsonObject, ParsingAndConstruction) {
  EXPECT_THROW(Object::parse("{not json"), Poco::Exception);
  EXPECT_THROW(Object::parse("[1,2]"), Poco::BadCastException);
  EXPECT_EQ(Object::fromBytes(QByteArray("{\"a\":1}"))->get<int>("a"), 1);

  EXPECT_FALSE(Object::fromPoco(Poco::JSON::Object::Ptr()).has_value());
  Poco::JSON::Object::Ptr poco(new Poco::JSON::Object);
  poco->set("a", 1);
  auto copy = Object::fromPoco(poco);
  poco->set("a", 2);
  EXPECT_EQ(copy->get<int>("a"), 1);
}

TEST(JsonArray, ParsesAndReadsObjects) {
  const auto array = json::Array<Object>::parse(R"([{"a":1},{"a":2}])");
  ASSERT_EQ(array->size(), 2u);
  EXPECT_EQ(array->at(1).get<int>("a"), 2);
  EXPECT_THROW(array->at(2), json::JsonError);
  EXPECT_THROW(json::Array<Object>::parse("{}"), Poco::BadCastException);
  EXPECT_THROW(json::Array<Object>::parse(R"(["text"])")->at(0), json::JsonError);
}

TEST(JsonArray, ToArrayListsTheSetFlagsInTableOrder) {
  enum Flags : unsigned { Read = 1, Write = 2, Execute = 4 };
  const std::vector<std::pair<Flags, std::string>> table{{Execute, "execute"}, {Read, "read"}, {Write, "write"}};
  EXPECT_EQ(json::toArray(Read | Execute, table).values(), (std::vector<std::string>{"execute", "read"}));
  EXPECT_TRUE(json::toArray(0u, table).empty());
}

TEST(JsonObject, ErrorTextsMaskCredentials) {
  const auto plain = *Object::parse(R"({"a":1})");
  EXPECT_EQ(messageOf<json::JsonError>([&] { plain.get<int>("b", "ctx"); }),
            R"(Failed to locate JSON field 'b'. ctx: {"a":1})");

  const auto secret = *Object::parse(R"({"password":"hunter2-hunter2-hunter2"})");
  const auto missing = messageOf<json::JsonError>([&] { secret.get<int>("b", "ctx"); });
  EXPECT_EQ(missing.find("hunter2-hunter2-hunter2"), std::string::npos) << missing;
  const auto conversion = messageOf<json::JsonError>([&] { secret.get<int>("password", "ctx"); });
  EXPECT_EQ(conversion.find("hunter2-hunter2-hunter2"), std::string::npos) << conversion;

  const auto other = *Object::parse(R"({"name":"visible"})");
  EXPECT_NE(messageOf<json::JsonError>([&] { other.get<int>("name", "ctx"); }).find(": visible"), std::string::npos);
}
