#pragma once
// `json::Object` is the client's JSON object: a value that holds one POCO JSON
// object (members kept in name order) with typed reading and writing that fail
// with precise messages. `json::Array` is its array counterpart.
//
//   auto config = json::Object::parse(text);              // throws on invalid JSON
//   auto port = config->get<std::uint16_t>("port", "Remote config.json");
//   auto proxy = config->get<Optional<std::string>>("proxy");   // empty when missing or null
//   config->set("port", 8080).set("proxy", json::NullOpt);
//   std::string compact = config->stringify();
//
// Copies share the nested objects and arrays (POCO holds them behind shared
// pointers); the member table itself is copied.

#include "fundamentals/optional.h"
#include "json/json_error.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class QByteArray;

namespace tavrel::json {

using fundamentals::Optional;

// Written with `set`, it makes the member null.
inline constexpr std::nullopt_t NullOpt = std::nullopt;

class Object;

// One POCO JSON array held by value. `ElementType` is what its users read from it:
// `json::Object` or `std::string`.
template <typename ElementType>
class Array {
public:
  Array() = default;
  explicit Array(Poco::JSON::Array array) : array_(std::move(array)) {}

  // Parses a text whose top-level value is an array; invalid text throws the parser's exception.
  static Optional<Array> parse(const std::string& text);

  const Poco::JSON::Array& underlying() const { return array_; }
  Poco::JSON::Array& underlying() { return array_; }

  std::size_t size() const { return array_.size(); }
  bool empty() const { return array_.size() == 0; }

  // The element at `index` converted to `ElementType`; throws `JsonError` when it is not one.
  ElementType at(std::size_t index) const;
  std::vector<ElementType> values() const;

  Array& add(const ElementType& value);

private:
  Poco::JSON::Array array_;
};

namespace internals {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsJsonArray : std::false_type {};
template <typename T>
struct IsJsonArray<Array<T>> : std::true_type {};

// The value as text for error messages ("null" for null); masked when `name` is a sensitive name.
std::string valueText(const Poco::Dynamic::Var& value, std::string_view name);
// An object's compact text for error messages, masked when it can carry credentials.
std::string maskedObjectText(const Poco::JSON::Object& object);

std::string missingFieldMessage(std::string_view name, std::string_view context, const Poco::JSON::Object& object);
std::string cannotConvertMessage(std::string_view name, std::string_view context, const char* typeName,
                                 const Poco::Dynamic::Var& value);
std::string notAnObjectMessage(std::string_view name, std::string_view context, const Poco::Dynamic::Var& value);
std::string notAnArrayMessage(std::string_view name, std::string_view context, const Poco::Dynamic::Var& value);

// The POCO object or array the value holds (by shared pointer or by value); null when it holds another kind.
Poco::JSON::Object::Ptr objectIn(const Poco::Dynamic::Var& value);
Poco::JSON::Array::Ptr arrayIn(const Poco::Dynamic::Var& value);

template <typename T, typename E>
T convertScalar(const Poco::Dynamic::Var& value, std::string_view name, std::string_view context) {
  try {
    return value.convert<T>();
  } catch (const std::exception& cause) {
    throw E(cannotConvertMessage(name, context, typeid(T).name(), value), cause);
  }
}

template <typename T, typename E = JsonError>
T convertFromVar(const Poco::Dynamic::Var& value, std::string_view name, std::string_view context);

template <typename T, typename E>
T convertFromVar(const Poco::Dynamic::Var& value, std::string_view name, std::string_view context) {
  if constexpr (IsOptional<T>::value) {
    if (value.isEmpty()) return std::nullopt;
    return convertFromVar<typename T::value_type, E>(value, name, context);
  } else if constexpr (std::is_same_v<T, Object>) {
    auto object = objectIn(value);
    if (!object) throw E(notAnObjectMessage(name, context, value));
    return T(*object);
  } else if constexpr (IsJsonArray<T>::value) {
    auto array = arrayIn(value);
    if (!array) throw E(notAnArrayMessage(name, context, value));
    return T(*array);
  } else if constexpr (IsVector<T>::value) {
    auto array = arrayIn(value);
    if (!array) throw E(notAnArrayMessage(name, context, value));
    T result;
    result.reserve(array->size());
    for (std::size_t index = 0; index < array->size(); ++index) {
      result.push_back(convertScalar<typename T::value_type, E>(array->get(static_cast<unsigned>(index)),
                                                                std::to_string(index), context));
    }
    return result;
  } else {
    return convertScalar<T, E>(value, name, context);
  }
}

Poco::Dynamic::Var convertToVar(const Object& value);
Poco::Dynamic::Var convertToVar(const char* value);

template <typename T>
Poco::Dynamic::Var convertToVar(const T& value) {
  if constexpr (std::is_same_v<T, std::nullopt_t>) {
    return {};
  } else if constexpr (IsOptional<T>::value) {
    if (!value) return {};
    return convertToVar(*value);
  } else if constexpr (IsJsonArray<T>::value) {
    return Poco::JSON::Array::Ptr(new Poco::JSON::Array(value.underlying()));
  } else if constexpr (IsVector<T>::value) {
    Poco::JSON::Array::Ptr array(new Poco::JSON::Array);
    for (const auto& element : value) array->add(convertToVar(element));
    return array;
  } else if constexpr (std::is_convertible_v<T, std::string_view> && !std::is_same_v<T, std::string>) {
    return std::string(std::string_view(value));
  } else {
    return value;
  }
}

}  // namespace internals

class Object {
public:
  Object() = default;
  explicit Object(Poco::JSON::Object object) : object_(std::move(object)) {}

  static Object fromPoco(const Poco::JSON::Object& object) { return Object(object); }
  static Object fromPoco(Poco::JSON::Object&& object) { return Object(std::move(object)); }
  static Optional<Object> fromPoco(const Poco::JSON::Object::Ptr& object);
  // Parses a text whose top-level value is an object; invalid text throws the parser's exception.
  static Optional<Object> parse(const std::string& text);
  static Optional<Object> fromBytes(const QByteArray& bytes);

  const Poco::JSON::Object& underlying() const { return object_; }
  Poco::JSON::Object& underlying() { return object_; }

  bool has(const std::string& name) const { return object_.has(name); }
  // True when the member is missing or null.
  bool isNull(const std::string& name) const { return object_.isNull(name); }
  bool remove(const std::string& name);
  std::vector<std::string> keys() const;
  // Compact text; non-ASCII characters stay as UTF-8.
  std::string stringify() const;

  template <typename E = JsonError>
  void verifyHasKey(const std::string& name, std::string_view context = {}) const {
    if (!object_.has(name)) throw E(internals::missingFieldMessage(name, context, object_));
  }

  // A missing member throws `E`; an `Optional` type instead gives an empty result for a
  // missing or null member.
  template <typename T, typename E = JsonError>
  T get(const std::string& name, std::string_view context = {}) const {
    if constexpr (internals::IsOptional<T>::value) {
      if (object_.isNull(name)) return std::nullopt;
    } else {
      verifyHasKey<E>(name, context);
    }
    return internals::convertFromVar<T, E>(object_.get(name), name, context);
  }

  template <typename T>
  Object& set(const std::string& name, const T& value) {
    object_.set(name, internals::convertToVar(value));
    return *this;
  }

private:
  Poco::JSON::Object object_;
};

template <typename ElementType>
ElementType Array<ElementType>::at(std::size_t index) const {
  const auto name = std::to_string(index);
  if (index >= array_.size()) throw JsonError("Array index " + name + " is out of range.");
  return internals::convertFromVar<ElementType>(array_.get(static_cast<unsigned>(index)), name, "Array");
}

template <typename ElementType>
std::vector<ElementType> Array<ElementType>::values() const {
  std::vector<ElementType> result;
  result.reserve(array_.size());
  for (std::size_t index = 0; index < array_.size(); ++index) result.push_back(at(index));
  return result;
}

template <typename ElementType>
Array<ElementType>& Array<ElementType>::add(const ElementType& value) {
  array_.add(internals::convertToVar(value));
  return *this;
}

namespace internals {
Poco::JSON::Array::Ptr parseArray(const std::string& text);
}

template <typename ElementType>
Optional<Array<ElementType>> Array<ElementType>::parse(const std::string& text) {
  return Array(*internals::parseArray(text));
}

// The names of the flags set in `flags`, in the order of `table` (pairs of flag and name).
template <typename Flags, typename Table>
Array<std::string> toArray(const Flags& flags, const Table& table) {
  Array<std::string> names;
  for (const auto& [flag, name] : table) {
    if ((static_cast<std::uint64_t>(flags) & static_cast<std::uint64_t>(flag)) != 0) names.add(std::string(name));
  }
  return names;
}

}  // namespace tavrel::json

namespace tavrel::fundamentals {
// The object's compact text as bytes.
QByteArray toQByteArray(const json::Object& object);
}  // namespace tavrel::fundamentals
