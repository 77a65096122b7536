#pragma once
// Typed reading of fields from POCO JSON objects, for code that works on POCO
// objects directly. "context" describes the document (for example
// "Remote config.json") and goes into the error texts; `E` is the exception thrown.
//
//   auto port = json::extractField<int>("Remote config.json", *object, "port");
//   auto proxy = json::extractOptionalField<std::string>("Remote config.json", *object, "proxy");
//   auto hosts = json::extractArrayField<std::string, ConfigError>("Remote config.json", *object, "hosts");

#include "fundamentals/optional.h"
#include "json/json_error.h"
#include "json/object.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tavrel::json {

// Whether the file reads as a JSON object (an empty file does).
bool isValidJsonFile(const std::string& filePath);

// The member as a list of texts; throws `TracedError` when it is not an array of texts.
std::vector<std::string> extractStrings(const Poco::JSON::Object& object, const std::string& name);
void setStringArray(Poco::JSON::Object& object, const std::string& name, const std::vector<std::string>& values);
void setNullableField(Poco::JSON::Object& object, const std::string& name);

// Leaves the object unchanged when there is no value (the member is not written as null).
template <typename T>
void addFieldWhenPresent(Poco::JSON::Object& object, const std::string& name, const Optional<T>& value) {
  if (value) object.set(name, internals::convertToVar(*value));
}

namespace internals {

std::string fieldNotNullMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name);
std::string fieldNotArrayMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name);
std::string fieldNotObjectMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name);
std::string fieldNotConvertibleMessage(std::string_view context, const Poco::JSON::Object& object,
                                       std::string_view name, const char* typeName, bool quoteName);
std::string valueNotArrayMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name);
std::string arrayNotConvertibleMessage(std::string_view context, const Poco::JSON::Object& object,
                                       std::string_view name, const char* typeName);
std::string notMapMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name);

// Each element's two named text members; elements that fail are logged and skipped.
std::vector<std::pair<std::string, std::string>> extractTextPairs(const Object& object, const std::string& arrayName,
                                                                  std::string_view context,
                                                                  const std::string& firstName,
                                                                  const std::string& secondName);

template <typename T>
T convertField(const Poco::Dynamic::Var& value) {
  if constexpr (std::is_same_v<T, Poco::JSON::Object::Ptr>) {
    auto object = objectIn(value);
    if (!object) throw Poco::BadCastException("not an object");
    return object;
  } else if constexpr (std::is_same_v<T, Poco::JSON::Array::Ptr>) {
    auto array = arrayIn(value);
    if (!array) throw Poco::BadCastException("not an array");
    return array;
  } else {
    return value.convert<T>();
  }
}

}  // namespace internals

template <typename E = JsonError>
void verifyFieldExists(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  if (!object.has(name)) throw E(internals::missingFieldMessage(name, context, object));
}

template <typename E = JsonError>
void verifyFieldNotNull(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  if (object.isNull(name)) throw E(internals::fieldNotNullMessage(context, object, name));
}

template <typename T, typename E = JsonError>
T extractField(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  verifyFieldExists<E>(context, object, name);
  try {
    return internals::convertField<T>(object.get(name));
  } catch (const std::exception& cause) {
    throw E(internals::fieldNotConvertibleMessage(context, object, name, typeid(T).name(), true), cause);
  }
}

// Empty when the member is missing or null.
template <typename T, typename E = JsonError>
Optional<T> extractOptionalField(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  if (object.isNull(name)) return std::nullopt;
  try {
    return internals::convertField<T>(object.get(name));
  } catch (const std::exception& cause) {
    throw E(internals::fieldNotConvertibleMessage(context, object, name, typeid(T).name(), false), cause);
  }
}

template <typename E = JsonError>
Poco::JSON::Array::Ptr extractArray(std::string_view context, const Poco::JSON::Object& object,
                                    const std::string& name) {
  auto array = object.has(name) ? internals::arrayIn(object.get(name)) : Poco::JSON::Array::Ptr();
  if (!array) throw E(internals::fieldNotArrayMessage(context, object, name));
  return array;
}

template <typename E = JsonError>
Poco::JSON::Object::Ptr extractObject(std::string_view context, const Poco::JSON::Object& object,
                                      const std::string& name) {
  auto member = object.has(name) ? internals::objectIn(object.get(name)) : Poco::JSON::Object::Ptr();
  if (!member) throw E(internals::fieldNotObjectMessage(context, object, name));
  return member;
}

template <typename T, typename E = JsonError>
std::vector<T> extractArrayField(std::string_view context, const Poco::JSON::Object& object, const std::string& name) {
  verifyFieldExists<E>(context, object, name);
  auto array = internals::arrayIn(object.get(name));
  if (!array) throw E(internals::valueNotArrayMessage(context, object, name));
  std::vector<T> values;
  values.reserve(array->size());
  try {
    for (unsigned index = 0; index < array->size(); ++index)
      values.push_back(internals::convertField<T>(array->get(index)));
  } catch (const std::exception& cause) {
    throw E(internals::arrayNotConvertibleMessage(context, object, name, typeid(T).name()), cause);
  }
  return values;
}

template <typename E = JsonError>
std::map<std::string, std::string> extractJsonObjectAsMap(std::string_view context, const Poco::JSON::Object& object) {
  std::map<std::string, std::string> values;
  for (const auto& name : object.getNames()) values.emplace(name, extractField<std::string, E>(context, object, name));
  return values;
}

template <typename E = JsonError>
std::map<std::string, std::string> extractFieldAsMap(std::string_view context, const Poco::JSON::Object& object,
                                                     const std::string& name) {
  verifyFieldExists<E>(context, object, name);
  auto member = internals::objectIn(object.get(name));
  if (!member) throw E(internals::notMapMessage(context, object, name));
  return extractJsonObjectAsMap<E>(context, *member);
}

// One `T{first, second}` per element of the array member `arrayName` (a missing member
// gives none), made from the element's two named text members.
template <typename T>
std::vector<T> extractMappingArray(const Object& object, const std::string& arrayName, std::string_view context,
                                   const std::string& firstName, const std::string& secondName) {
  std::vector<T> records;
  for (auto& [first, second] : internals::extractTextPairs(object, arrayName, context, firstName, secondName))
    records.push_back(T{std::move(first), std::move(second)});
  return records;
}

}  // namespace tavrel::json
