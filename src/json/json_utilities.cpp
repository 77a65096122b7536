#include "json/json_utilities.h"

#include "error_handling/traced_error.h"
#include "json/json_serializer.h"
#include "service_library/logger.h"

#include <fmt/format.h>

namespace tavrel::json {

using service_library::Logger;

bool isValidJsonFile(const std::string& filePath) {
  Poco::JSON::Object::Ptr object;
  return JsonSerializer::readFromFile(object, filePath);
}

std::vector<std::string> extractStrings(const Poco::JSON::Object& object, const std::string& name) {
  auto array = object.has(name) ? internals::arrayIn(object.get(name)) : Poco::JSON::Array::Ptr();
  if (!array) throw error_handling::TracedError("Json does not contain '" + name + "' array.");
  std::vector<std::string> values;
  values.reserve(array->size());
  for (unsigned index = 0; index < array->size(); ++index) {
    const auto element = array->get(index);
    if (!element.isString()) throw error_handling::TracedError("Array '" + name + "' contain non-string element.");
    values.push_back(element.extract<std::string>());
  }
  return values;
}

void setStringArray(Poco::JSON::Object& object, const std::string& name, const std::vector<std::string>& values) {
  Poco::JSON::Array::Ptr array(new Poco::JSON::Array);
  for (const auto& value : values) array->add(value);
  object.set(name, array);
}

void setNullableField(Poco::JSON::Object& object, const std::string& name) { object.set(name, Poco::Dynamic::Var()); }

namespace internals {

std::string fieldNotNullMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name) {
  return fmt::format("JSON Field '{}' is null (or does not exist). {}: {}", name, context, maskedObjectText(object));
}

std::string fieldNotArrayMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name) {
  return fmt::format("JSON Field '{}' is not an array (or does not exist). {}: {}", name, context,
                     maskedObjectText(object));
}

std::string fieldNotObjectMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name) {
  return fmt::format("JSON Field '{}' is not an object (or does not exist). {}: {}", name, context,
                     maskedObjectText(object));
}

std::string fieldNotConvertibleMessage(std::string_view context, const Poco::JSON::Object& object,
                                       std::string_view name, const char* typeName, bool quoteName) {
  if (quoteName) {
    return fmt::format("The value of the field '{}' cannot be converted to requested type {}. {}: {}", name, typeName,
                       context, maskedObjectText(object));
  }
  return fmt::format("The value of the field {} cannot be converted to requested type {}. {}: {}", name, typeName,
                     context, maskedObjectText(object));
}

std::string valueNotArrayMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name) {
  return fmt::format("The value of the field '{}' is not an array. {}: {}", name, context, maskedObjectText(object));
}

std::string arrayNotConvertibleMessage(std::string_view context, const Poco::JSON::Object& object,
                                       std::string_view name, const char* typeName) {
  return fmt::format("The value of the field '{}' cannot be converted to array of {}. {}: {}", name, typeName, context,
                     maskedObjectText(object));
}

std::string notMapMessage(std::string_view context, const Poco::JSON::Object& object, std::string_view name) {
  return fmt::format("'{}' does not contain map object. {}: {}", name, context, maskedObjectText(object));
}

std::vector<std::pair<std::string, std::string>> extractTextPairs(const Object& object, const std::string& arrayName,
                                                                  std::string_view context,
                                                                  const std::string& firstName,
                                                                  const std::string& secondName) {
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto array = object.get<Optional<Array<Object>>>(arrayName, context);
  if (!array) return pairs;
  const auto elementContext = fmt::format("{}/{}/[]", context, arrayName);
  for (std::size_t index = 0; index < array->size(); ++index) {
    try {
      const auto element = array->at(index);
      pairs.emplace_back(element.get<std::string>(firstName, elementContext),
                         element.get<std::string>(secondName, elementContext));
    } catch (const JsonError& error) {
      Logger::Warning("Failed to deserialize item in '{}' array: {}", arrayName, error.message());
    }
  }
  return pairs;
}

}  // namespace internals

}  // namespace tavrel::json
