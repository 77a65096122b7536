#include "json/masking.h"

#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"

#include <sstream>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

namespace tavrel::json::internals {

std::string maskedFreeText(std::string text) {
  if (!logging::obfuscation::containsSensitiveToken(text)) return text;
  return fundamentals::string_algorithms::obfuscate(std::move(text));
}

std::string maskedValue(std::string_view name, std::string text) {
  if (!logging::obfuscation::isSensitiveProperty(name)) return text;
  return fundamentals::string_algorithms::obfuscate(std::move(text));
}

}  // namespace tavrel::json::internals

namespace tavrel::json {

namespace {

bool isSensitiveMemberName(const std::string& name) {
  return logging::obfuscation::isSensitiveProperty(name) || logging::obfuscation::containsSensitiveToken(name);
}

std::string compactText(const Poco::Dynamic::Var& value) {
  if (value.isString()) return value.extract<std::string>();
  std::ostringstream text;
  Poco::JSON::Stringifier::condense(value, text);
  return text.str();
}

Poco::Dynamic::Var maskedCopy(const Poco::Dynamic::Var& value);

Poco::JSON::Object::Ptr maskedObjectCopy(const Poco::JSON::Object& object) {
  auto copy = new Poco::JSON::Object;
  for (const auto& [name, member] : object) {
    if (isSensitiveMemberName(name) && !member.isEmpty())
      copy->set(name, fundamentals::string_algorithms::obfuscate(compactText(member)));
    else
      copy->set(name, maskedCopy(member));
  }
  return copy;
}

Poco::Dynamic::Var maskedCopy(const Poco::Dynamic::Var& value) {
  if (value.type() == typeid(Poco::JSON::Object::Ptr)) {
    const auto& object = value.extract<Poco::JSON::Object::Ptr>();
    if (!object) return value;
    return maskedObjectCopy(*object);
  }
  if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
    const auto& array = value.extract<Poco::JSON::Array::Ptr>();
    if (!array) return value;
    Poco::JSON::Array::Ptr copy = new Poco::JSON::Array;
    for (const auto& element : *array) copy->add(maskedCopy(element));
    return copy;
  }
  return value;
}

}  // namespace

std::string maskedJsonText(const Poco::JSON::Object& object) { return compactText(maskedObjectCopy(object)); }

std::string maskedJsonText(const std::string& text) {
  try {
    Poco::JSON::Parser parser;
    const auto parsed = parser.parse(text);
    if (parsed.type() == typeid(Poco::JSON::Object::Ptr) || parsed.type() == typeid(Poco::JSON::Array::Ptr))
      return compactText(maskedCopy(parsed));
  } catch (const std::exception&) {
    // Not JSON: judged as free text below.
  }
  return internals::maskedFreeText(text);
}

}  // namespace tavrel::json
