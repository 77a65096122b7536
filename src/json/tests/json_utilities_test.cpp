#include "json/json_utilities.h"

#include "json/json_serializer.h"
#include "tests/support/thrown_message.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace tavrel;

namespace {

class ManifestError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

Poco::JSON::Object::Ptr parse(const std::string& text) {
  Poco::JSON::Object::Ptr object;
  json::JsonSerializer::readFromBuffer(object, text);
  return object;
}

using test_support::messageOf;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

const auto document = parse(R"({"n":5,"s":"x","nul":null,"strings":["a","b"],"mixed":["a",1],"withNull":["a",null],)"
                            R"("obj":{"k":"v","num":2},"arr":[1,2],"bad":[1,"q"]})");

}  // namespace

TEST(JsonFields, ExtractStrings) {
  EXPECT_EQ(json::extractStrings(*document, "strings"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(messageOf<error_handling::TracedError>([] { json::extractStrings(*document, "missing"); }),
            "Json does not contain 'missing' array.");
  EXPECT_EQ(messageOf<error_handling::TracedError>([] { json::extractStrings(*document, "obj"); }),
            "Json does not contain 'obj' array.");
  for (const auto* name : {"mixed", "withNull"}) {
    EXPECT_EQ(messageOf<error_handling::TracedError>([&] { json::extractStrings(*document, name); }),
              std::string("Array '") + name + "' contain non-string element.");
  }
}

TEST(JsonFields, WritingHelpers) {
  Poco::JSON::Object object;
  json::setStringArray(object, "list", {"p", "q"});
  json::setNullableField(object, "nothing");
  json::addFieldWhenPresent(object, "absent", fundamentals::Optional<int>());
  json::addFieldWhenPresent(object, "present", fundamentals::Optional<std::string>("v"));
  EXPECT_EQ(json::Object(object).stringify(), R"({"list":["p","q"],"nothing":null,"present":"v"})");
}

TEST(JsonFields, ExtractFieldAndItsErrors) {
  EXPECT_EQ(json::extractField<int>("ctx", *document, "n"), 5);
  EXPECT_EQ(json::extractField<Poco::JSON::Object::Ptr>("ctx", *document, "obj")->getValue<std::string>("k"), "v");
  EXPECT_TRUE(
      startsWith(messageOf<json::JsonError>([] { json::extractField<int>("Remote config.json", *document, "zz"); }),
                 "Failed to locate JSON field 'zz'. Remote config.json: "));
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::extractField<int>("ctx", *document, "s"); }),
                         std::string("The value of the field 's' cannot be converted to requested type ") +
                             typeid(int).name() + ". ctx: "));

  EXPECT_EQ(json::extractOptionalField<int>("ctx", *document, "n"), 5);
  EXPECT_EQ(json::extractOptionalField<int>("ctx", *document, "nul"), std::nullopt);
  EXPECT_EQ(json::extractOptionalField<int>("ctx", *document, "zz"), std::nullopt);
  EXPECT_TRUE(startsWith(
      messageOf<json::JsonError>([] { json::extractOptionalField<int>("ctx", *document, "s"); }),
      std::string("The value of the field s cannot be converted to requested type ") + typeid(int).name() + ". ctx: "));

  EXPECT_NO_THROW(json::verifyFieldExists("ctx", *document, "nul"));
  EXPECT_THROW(json::verifyFieldExists<ManifestError>("ctx", *document, "zz"), ManifestError);
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::verifyFieldNotNull("ctx", *document, "nul"); }),
                         "JSON Field 'nul' is null (or does not exist). ctx: "));
  EXPECT_THROW(json::verifyFieldNotNull<ManifestError>("ctx", *document, "zz"), ManifestError);

  // The cause of a failed conversion is kept.
  try {
    json::extractField<int, ManifestError>("ctx", *document, "s");
    FAIL();
  } catch (const ManifestError& error) {
    EXPECT_FALSE(error.rootTypes().empty());
  }
}

TEST(JsonFields, ArraysObjectsAndMaps) {
  EXPECT_EQ(json::extractArray("ctx", *document, "arr")->size(), 2u);
  EXPECT_EQ(json::extractObject("ctx", *document, "obj")->size(), 2u);
  for (const auto* name : {"obj", "zz"}) {
    EXPECT_TRUE(startsWith(messageOf<json::JsonError>([&] { json::extractArray("ctx", *document, name); }),
                           std::string("JSON Field '") + name + "' is not an array (or does not exist). ctx: "));
  }
  for (const auto* name : {"arr", "zz"}) {
    EXPECT_TRUE(startsWith(messageOf<json::JsonError>([&] { json::extractObject("ctx", *document, name); }),
                           std::string("JSON Field '") + name + "' is not an object (or does not exist). ctx: "));
  }

  EXPECT_EQ(json::extractArrayField<int>("ctx", *document, "arr"), (std::vector<int>{1, 2}));
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::extractArrayField<int>("ctx", *document, "zz"); }),
                         "Failed to locate JSON field 'zz'. ctx: "));
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::extractArrayField<int>("ctx", *document, "obj"); }),
                         "The value of the field 'obj' is not an array. ctx: "));
  EXPECT_TRUE(startsWith(
      messageOf<json::JsonError>([] { json::extractArrayField<int>("ctx", *document, "bad"); }),
      std::string("The value of the field 'bad' cannot be converted to array of ") + typeid(int).name() + ". ctx: "));

  EXPECT_EQ(json::extractFieldAsMap("ctx", *document, "obj"),
            (std::map<std::string, std::string>{{"k", "v"}, {"num", "2"}}));
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::extractFieldAsMap("ctx", *document, "arr"); }),
                         "'arr' does not contain map object. ctx: "));
  EXPECT_TRUE(startsWith(messageOf<json::JsonError>([] { json::extractFieldAsMap("ctx", *document, "zz"); }),
                         "Failed to locate JSON field 'zz'. ctx: "));
}

namespace {
struct Mapping {
  std::string from;
  std::string to;
};
}  // namespace

TEST(JsonFields, MappingArraysSkipBrokenElements) {
  const auto object = *json::Object::parse(R"({"maps":[{"a":"1","b":"2"},{"a":"3"},5,{"a":"4","b":"5"}]})");
  const auto mappings = json::extractMappingArray<Mapping>(object, "maps", "Config", "a", "b");
  ASSERT_EQ(mappings.size(), 2u);
  EXPECT_EQ(mappings[0].from, "1");
  EXPECT_EQ(mappings[1].to, "5");
  EXPECT_TRUE(json::extractMappingArray<Mapping>(object, "none", "Config", "a", "b").empty());
}
