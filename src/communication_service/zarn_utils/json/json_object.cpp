#include "communication_service/zarn_utils/json/json_object.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <sstream>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

Json::ValueType RootValueType(JsonRootContext::RootType type) {
  return type == JsonRootContext::RootType::Object ? Json::objectValue : Json::arrayValue;
}

const char* JsonTypeName(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return "null";
    case Json::intValue:
      return "int";
    case Json::uintValue:
      return "uint";
    case Json::realValue:
      return "double";
    case Json::stringValue:
      return "string";
    case Json::booleanValue:
      return "bool";
    case Json::arrayValue:
      return "array";
    case Json::objectValue:
      return "object";
  }
  return "unknown";
}

std::string JsonValueText(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return "null";
    case Json::intValue:
      return std::to_string(value.asLargestInt());
    case Json::uintValue:
      return std::to_string(value.asLargestUInt());
    case Json::realValue:
      return String::Format("%f", value.asDouble());
    case Json::stringValue:
      return value.asString();
    case Json::booleanValue:
      return value.asBool() ? "1" : "0";
    case Json::arrayValue:
      return "(array of " + std::to_string(value.size()) + " elements)";
    case Json::objectValue:
      return "(object)";
  }
  return {};
}

// JsonCpp's range tests accept reals without a fraction and refuse booleans as numbers; its
// conversions can still throw on the edges of a range, which counts as a failed read.
template <typename T>
bool ConvertChecked(const Json::Value& value, T& output, bool (Json::Value::*fits)() const,
                    T (Json::Value::*convert)() const) {
  try {
    if (!(value.*fits)()) return false;
    output = (value.*convert)();
    return true;
  } catch (const Json::Exception&) {
    return false;
  }
}

}  // namespace

JsonRootContext::JsonRootContext(RootType type) : root_(std::make_unique<Json::Value>(RootValueType(type))) {}

JsonRootContext::~JsonRootContext() = default;

const Json::Value JsonValueReader::NULL_VALUE;

JsonValueReader::JsonValueReader(std::shared_ptr<JsonRootContext> root) : root_(std::move(root)) {}

bool JsonValueReader::Fail(const char* expectedName, const Json::Value& value) {
  root_->SetErrorMessage(CreateErrorMessage(expectedName, value));
  return false;
}

std::string JsonValueReader::CreateErrorMessage(const std::string& expectedName, const Json::Value& value) {
  std::string message = expectedName + "; itemType=" + JsonTypeName(value);
  const std::string text = JsonValueText(value);
  if (!text.empty()) message += ", itemValue=" + text;
  return message;
}

bool JsonValueReader::ReadItem(Json::Value& value, JsonObject& output) {
  if (!value.isObject()) return Fail("JsonObject", value);
  output = JsonObject(root_, &value);
  return true;
}

bool JsonValueReader::ReadItem(Json::Value& value, JsonArray& output) {
  if (!value.isArray()) return Fail("JsonArray", value);
  output = JsonArray(root_, &value);
  return true;
}

bool JsonValueReader::ReadItem(const Json::Value& value, std::string& output) {
  return ConvertChecked(value, output, &Json::Value::isString, &Json::Value::asString) || Fail("string", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, bool& output) {
  return ConvertChecked(value, output, &Json::Value::isBool, &Json::Value::asBool) || Fail("boolean", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, std::int32_t& output) {
  return ConvertChecked(value, output, &Json::Value::isInt, &Json::Value::asInt) || Fail("int", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, std::int64_t& output) {
  return ConvertChecked(value, output, &Json::Value::isInt64, &Json::Value::asInt64) || Fail("int64_t", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, std::uint32_t& output) {
  return ConvertChecked(value, output, &Json::Value::isUInt, &Json::Value::asUInt) || Fail("unsigned int", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, std::uint64_t& output) {
  return ConvertChecked(value, output, &Json::Value::isUInt64, &Json::Value::asUInt64) || Fail("uint64_t", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, float& output) {
  return ConvertChecked(value, output, &Json::Value::isDouble, &Json::Value::asFloat) || Fail("float", value);
}

bool JsonValueReader::ReadItem(const Json::Value& value, double& output) {
  return ConvertChecked(value, output, &Json::Value::isDouble, &Json::Value::asDouble) || Fail("double", value);
}

BaseJsonObject::Iterator::Iterator(const std::shared_ptr<JsonRootContext>& root, Json::Value& value)
    : root_(root), value_(&value), count_(value.isObject() || value.isArray() ? value.size() : 0) {
  if (value.isObject()) names_ = value.getMemberNames();
}

BaseJsonObject::Iterator& BaseJsonObject::Iterator::operator++() {
  if (position_ < count_) ++position_;
  return *this;
}

bool BaseJsonObject::Iterator::GetKey(std::string& output) const {
  if (root_.expired() || position_ >= names_.size()) return false;
  output = names_[position_];
  return true;
}

template <typename T>
bool BaseJsonObject::Iterator::ReadValue(T& output) const {
  const std::shared_ptr<JsonRootContext> root = root_.lock();
  if (!root || position_ >= names_.size()) return false;
  return JsonValueReader(root).ReadItem((*value_)[names_[position_]], output);
}

bool BaseJsonObject::Iterator::GetValue(std::string& output) const { return ReadValue(output); }

bool BaseJsonObject::Iterator::GetValue(JsonObject& output) const { return ReadValue(output); }

BaseJsonObject::BaseJsonObject(JsonRootContext::RootType type)
    : root_(std::make_shared<JsonRootContext>(type)), value_(&root_->GetRoot()) {}

BaseJsonObject::BaseJsonObject(std::shared_ptr<JsonRootContext> root, Json::Value* value)
    : root_(std::move(root)), value_(value) {}

BaseJsonObject::~BaseJsonObject() = default;

std::uint32_t BaseJsonObject::GetLength() const { return value_->isObject() || value_->isArray() ? value_->size() : 0; }

std::string BaseJsonObject::ToString() const {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, *value_) + "\n";
}

void BaseJsonObject::ResetDocument(JsonRootContext::RootType type) {
  root_ = std::make_shared<JsonRootContext>(type);
  value_ = &root_->GetRoot();
}

bool BaseJsonObject::ParseDocument(const std::string& text, JsonRootContext::RootType type) {
  ResetDocument(type);
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
    SetErrorMessage("Invalid JSON: " + errors);
    return false;
  }
  if (parsed.type() != RootValueType(type)) {
    SetErrorMessage(type == JsonRootContext::RootType::Object ? "The root of parsed JSON is not an object"
                                                              : "The root of parsed JSON is not an array");
    return false;
  }
  value_->swap(parsed);
  return true;
}

JsonObject::JsonObject() : BaseJsonObject(JsonRootContext::RootType::Object) {}

bool JsonObject::Parse(const std::string& text, JsonObject& object) {
  return object.ParseDocument(text, JsonRootContext::RootType::Object);
}

bool JsonObject::Has(const std::string& name) const { return value_->isMember(name); }

bool JsonObject::IsNull(const std::string& name) { return (*value_)[name].isNull(); }

JsonObject JsonObject::InsertObject(const std::string& name) {
  Json::Value& member = (*value_)[name] = Json::Value(Json::objectValue);
  return JsonObject(root_, &member);
}

JsonArray JsonObject::InsertArray(const std::string& name) {
  Json::Value& member = (*value_)[name] = Json::Value(Json::arrayValue);
  return JsonArray(root_, &member);
}

JsonObject& JsonObject::Patch(const BaseJsonObject& other) {
  const Json::Value& patch = other.GetRawValue();
  if (!patch.isObject()) return *this;
  for (const std::string& name : patch.getMemberNames()) {
    const Json::Value& member = patch[name];
    if (member.isNull()) {
      value_->removeMember(name);
    } else {
      (*value_)[name] = Json::Value(member);
    }
  }
  return *this;
}

Json::Value* JsonObject::FindReadable(const std::string& name, bool required, bool& result) {
  // A member found in this view's own tree, so writing through it is sound.
  const Json::Value* found = value_->isObject() ? value_->find(name.data(), name.data() + name.size()) : nullptr;
  Json::Value* member = const_cast<Json::Value*>(found);
  if (member == nullptr) {
    if (required) SetErrorMessage("There is no field called \"" + name + "\" of any type");
  } else if (member->isNull()) {
    if (required) SetErrorMessage("Required field called \"" + name + "\" is null");
    member = nullptr;
  } else {
    return member;
  }
  result = !required;
  return nullptr;
}

bool JsonObject::ReadFailed(const std::string& name) {
  SetErrorMessage(String::Format("Failed to read field \"%s\" as type=%s", name.c_str(), GetErrorMessage().c_str()));
  return false;
}

JsonArray::JsonArray() : BaseJsonObject(JsonRootContext::RootType::Array) {}

bool JsonArray::Parse(const std::string& text, JsonArray& array) {
  return array.ParseDocument(text, JsonRootContext::RootType::Array);
}

JsonObject JsonArray::InsertObject() { return JsonObject(root_, &value_->append(Json::Value(Json::objectValue))); }

JsonArray JsonArray::InsertArray() { return JsonArray(root_, &value_->append(Json::Value(Json::arrayValue))); }

JsonObject JsonArray::InsertObject(std::uint32_t index) {
  Json::Value& element = Element(index) = Json::Value(Json::objectValue);
  return JsonObject(root_, &element);
}

JsonArray JsonArray::InsertArray(std::uint32_t index) {
  Json::Value& element = Element(index) = Json::Value(Json::arrayValue);
  return JsonArray(root_, &element);
}

void JsonArray::Resize(std::uint32_t count) { value_->resize(count); }

bool JsonArray::Has(std::uint32_t index) const { return index < value_->size(); }

bool JsonArray::IsNull(std::uint32_t index) { return Element(index).isNull(); }

Json::Value& JsonArray::Element(std::uint32_t index) { return (*value_)[static_cast<Json::ArrayIndex>(index)]; }

bool JsonArray::ReadFailed(std::uint32_t index) {
  SetErrorMessage(String::Format("Failed to read item at index %u as type=%s", index, GetErrorMessage().c_str()));
  return false;
}

}  // namespace zarn
