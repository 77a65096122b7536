#include "json/object.h"

#include "fundamentals/qt_conversions.h"
#include "json/json_serializer.h"
#include "json/masking.h"

#include <fmt/format.h>

#include <QByteArray>

#include <sstream>

namespace tavrel::json {

namespace internals {

std::string valueText(const Poco::Dynamic::Var& value, std::string_view name) {
  if (value.isEmpty()) return "null";
  std::string text;
  try {
    text = value.convert<std::string>();
  } catch (const std::exception&) {
    text = fmt::format("<value of type {}>", value.type().name());
  }
  return maskedValue(name, std::move(text));
}

std::string maskedObjectText(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text);
  return maskedFreeText(text.str());
}

std::string missingFieldMessage(std::string_view name, std::string_view context, const Poco::JSON::Object& object) {
  return fmt::format("Failed to locate JSON field '{}'. {}: {}", name, context, maskedObjectText(object));
}

std::string cannotConvertMessage(std::string_view name, std::string_view context, const char* typeName,
                                 const Poco::Dynamic::Var& value) {
  return fmt::format("Cannot convert the value '{}' in '{}' to {}: {}", name, context, typeName,
                     valueText(value, name));
}

std::string notAnObjectMessage(std::string_view name, std::string_view context, const Poco::Dynamic::Var& value) {
  return fmt::format("The value '{}' in '{}' is not an object: {}", name, context, valueText(value, name));
}

std::string notAnArrayMessage(std::string_view name, std::string_view context, const Poco::Dynamic::Var& value) {
  return fmt::format("The value '{}' in '{}' is not an array: {}", name, context, valueText(value, name));
}

Poco::JSON::Object::Ptr objectIn(const Poco::Dynamic::Var& value) {
  if (value.type() == typeid(Poco::JSON::Object::Ptr)) return value.extract<Poco::JSON::Object::Ptr>();
  if (value.type() == typeid(Poco::JSON::Object)) return new Poco::JSON::Object(value.extract<Poco::JSON::Object>());
  return {};
}

Poco::JSON::Array::Ptr arrayIn(const Poco::Dynamic::Var& value) {
  if (value.type() == typeid(Poco::JSON::Array::Ptr)) return value.extract<Poco::JSON::Array::Ptr>();
  if (value.type() == typeid(Poco::JSON::Array)) return new Poco::JSON::Array(value.extract<Poco::JSON::Array>());
  return {};
}

Poco::Dynamic::Var convertToVar(const Object& value) {
  return Poco::JSON::Object::Ptr(new Poco::JSON::Object(value.underlying()));
}

Poco::Dynamic::Var convertToVar(const char* value) { return std::string(value); }

Poco::JSON::Array::Ptr parseArray(const std::string& text) {
  Poco::JSON::Array::Ptr array;
  JsonSerializer::readFromBuffer(array, text);
  return array;
}

}  // namespace internals

Optional<Object> Object::fromPoco(const Poco::JSON::Object::Ptr& object) {
  if (!object) return std::nullopt;
  return Object(*object);
}

Optional<Object> Object::parse(const std::string& text) {
  Poco::JSON::Object::Ptr object;
  JsonSerializer::readFromBuffer(object, text);
  return Object(*object);
}

Optional<Object> Object::fromBytes(const QByteArray& bytes) {
  return parse(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool Object::remove(const std::string& name) {
  if (!object_.has(name)) return false;
  object_.remove(name);
  return true;
}

std::vector<std::string> Object::keys() const {
  std::vector<std::string> names;
  object_.getNames(names);
  return names;
}

std::string Object::stringify() const {
  std::ostringstream text;
  object_.stringify(text, 0);
  return text.str();
}

}  // namespace tavrel::json

namespace tavrel::fundamentals {

QByteArray toQByteArray(const json::Object& object) { return toQByteArray(object.stringify()); }

}  // namespace tavrel::fundamentals
