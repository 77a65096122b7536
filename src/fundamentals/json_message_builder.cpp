#include "fundamentals/json_message_builder.h"

#include <cmath>

#include <fmt/format.h>

#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

namespace {

using JsonVar = JsonMessageBuilder::JsonVar;

std::shared_ptr<JsonVar> nullValue() { return std::make_shared<JsonMessageBuilder::JsonObjectLiteral>("null"); }

template <typename Value, typename T>
std::shared_ptr<JsonVar> valueOrNull(const Optional<T>& value) {
  if (!value) {
    return nullValue();
  }
  return std::make_shared<Value>(*value);
}

}  // namespace

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addStringProperty(const std::string& name,
                                                                                  const std::string& value) {
  return addProperty(name, std::make_shared<JsonString>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNullableStringProperty(
    const std::string& name, const Optional<std::string>& value) {
  return addProperty(name, valueOrNull<JsonString>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addWStringProperty(const std::string& name,
                                                                                   const std::wstring& value) {
  return addProperty(name, std::make_shared<JsonWString>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addBoolProperty(const std::string& name, bool value) {
  return addProperty(name, std::make_shared<JsonBoolean>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNullableBoolProperty(const std::string& name,
                                                                                        const Optional<bool>& value) {
  return addProperty(name, valueOrNull<JsonBoolean>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addFloatProperty(const std::string& name, float value) {
  return addProperty(name, std::make_shared<JsonFloat>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNullableFloatProperty(const std::string& name,
                                                                                         const Optional<float>& value) {
  return addProperty(name, valueOrNull<JsonFloat>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNumericSignedProperty(const std::string& name,
                                                                                         std::int64_t value) {
  return addProperty(name, std::make_shared<JsonNumericSigned>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNullableNumericSignedProperty(
    const std::string& name, const Optional<std::int64_t>& value) {
  return addProperty(name, valueOrNull<JsonNumericSigned>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNumericUnsignedProperty(const std::string& name,
                                                                                           std::uint64_t value) {
  return addProperty(name, std::make_shared<JsonNumericUnsigned>(value));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNullableGameReleaseKeyProperty(
    const std::string& name, const Optional<GameReleaseKey>& value) {
  if (!value) {
    return addNull(name);
  }
  return addStringProperty(name, value->str());
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addStringArrayProperty(
    const std::string& name, const std::vector<std::string>& values) {
  std::vector<std::shared_ptr<JsonVar>> strings;
  strings.reserve(values.size());
  for (const std::string& value : values) {
    strings.push_back(std::make_shared<JsonString>(value));
  }
  return addProperty(name, std::make_shared<JsonArray>(std::move(strings)));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addArrayProperty(
    const std::string& name, const std::vector<std::shared_ptr<JsonVar>>& values) {
  return addProperty(name, std::make_shared<JsonArray>(values));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addObjectFromLiteral(const std::string& name,
                                                                                     const std::string& literal) {
  return addProperty(name, std::make_shared<JsonObjectLiteral>(literal.empty() ? std::string("{}") : literal));
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addNull(const std::string& name) {
  return addProperty(name, nullValue());
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addProperty(const std::string& name,
                                                                            std::shared_ptr<JsonVar> value) {
  members_.insert_or_assign(name, std::move(value));
  return *this;
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::JsonObject::addObject(const std::string& name) {
  auto child = std::make_shared<JsonObject>();
  JsonObject& reference = *child;
  addProperty(name, std::move(child));
  return reference;
}

bool JsonMessageBuilder::JsonObject::containsObject(const std::string& name) const { return members_.count(name) != 0; }

std::shared_ptr<JsonVar> JsonMessageBuilder::JsonObject::get(const std::string& name) const {
  const auto member = members_.find(name);
  return member == members_.end() ? nullptr : member->second;
}

std::string JsonMessageBuilder::JsonObject::toString() const {
  std::vector<std::string> members;
  members.reserve(members_.size());
  for (const auto& [name, value] : members_) {
    members.push_back(fmt::format("{}:{}", string_algorithms::doubleQuote(name), value->toString()));
  }
  return fmt::format("{{{}}}", string_algorithms::join(members, ","));
}

JsonMessageBuilder::JsonString::JsonString(const std::string& text) : escaped_(string_algorithms::escapeJson(text)) {}

std::string JsonMessageBuilder::JsonString::toString() const { return string_algorithms::doubleQuote(escaped_); }

JsonMessageBuilder::JsonWString::JsonWString(std::wstring text) : text_(std::move(text)) {}

std::string JsonMessageBuilder::JsonWString::toString() const {
  return string_algorithms::doubleQuote(string_algorithms::escapeJson(string_algorithms::toString(text_)));
}

JsonMessageBuilder::JsonFloat::JsonFloat(float value) : value_(value) {}

std::string JsonMessageBuilder::JsonFloat::toString() const {
  // JSON has no not-a-number or infinity.
  if (!std::isfinite(value_)) {
    return "null";
  }
  return fmt::format("{}", value_);
}

JsonMessageBuilder::JsonBoolean::JsonBoolean(bool value) : value_(value) {}

std::string JsonMessageBuilder::JsonBoolean::toString() const { return value_ ? "true" : "false"; }

JsonMessageBuilder::JsonNumericSigned::JsonNumericSigned(std::int64_t value) : value_(value) {}

std::string JsonMessageBuilder::JsonNumericSigned::toString() const { return fmt::format("{}", value_); }

JsonMessageBuilder::JsonNumericUnsigned::JsonNumericUnsigned(std::uint64_t value) : value_(value) {}

std::string JsonMessageBuilder::JsonNumericUnsigned::toString() const { return fmt::format("{}", value_); }

JsonMessageBuilder::JsonArray::JsonArray(std::vector<std::shared_ptr<JsonVar>> values) : values_(std::move(values)) {}

std::string JsonMessageBuilder::JsonArray::toString() const {
  std::vector<std::string> elements;
  elements.reserve(values_.size());
  for (const auto& value : values_) {
    elements.push_back(value->toString());
  }
  return fmt::format("[ {} ]", string_algorithms::join(elements, ", "));
}

JsonMessageBuilder::JsonObjectLiteral::JsonObjectLiteral(std::string text) : text_(std::move(text)) {}

std::string JsonMessageBuilder::JsonObjectLiteral::toString() const { return text_; }

JsonMessageBuilder::JsonObject& JsonMessageBuilder::makeCommand(const std::string& command) {
  root_.addStringProperty("Command", command);
  return root_.addObject("Arguments");
}

JsonMessageBuilder& JsonMessageBuilder::makeCommand(const std::string& command, const std::string& arguments) {
  root_.addStringProperty("Command", command);
  root_.addObjectFromLiteral("Arguments", arguments);
  return *this;
}

JsonMessageBuilder::JsonObject& JsonMessageBuilder::makeProblemReport(const std::string& reportName) {
  root_.addStringProperty("ProblemReport", reportName);
  return root_.addObject("Arguments");
}

std::string JsonMessageBuilder::toString() const { return root_.toString(); }

}  // namespace tavrel::fundamentals
