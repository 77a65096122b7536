#pragma once
// JSON documents of the communication service over JsonCpp: configuration files, backend
// replies and request bodies. Object and array views share one root per document, so a view
// can be handed around and outlive the variable that parsed it. Typed reads never throw: a
// failed read returns false and leaves one text in the document that says which field failed,
// what was expected and what was found.
//
//   zarn::JsonObject reply;
//   if (!zarn::JsonObject::Parse(body, reply)) { logger.Warning("%s", reply.GetErrorMessage().c_str()); }
//   std::string name;
//   std::optional<std::uint32_t> limit;
//   zarn::JsonArray items;
//   if (!reply.Get("name", name, true) || !reply.Get("limit", limit, false) || !reply.Get("items", items, true)) {
//     logger.Warning("%s", reply.GetErrorMessage().c_str());
//     // e.g. Failed to read field "limit" as type=unsigned int; itemType=string, itemValue=ten
//   }
//   zarn::TimeInterval every;
//   reply.Get("every", every, &zarn::TimeInterval::Parse, false);   // read as text, then converted
//
// A view stands for a value inside its document's tree and is valid while that value is
// neither removed nor replaced. A document and its views are used by one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace zarn {

class JsonObject;
class JsonArray;

// The root value of one document and the document's last error message.
class JsonRootContext {
public:
  enum class RootType { Object, Array };

  explicit JsonRootContext(RootType type);
  ~JsonRootContext();
  JsonRootContext(const JsonRootContext&) = delete;
  JsonRootContext& operator=(const JsonRootContext&) = delete;

  Json::Value& GetRoot() { return *root_; }
  const std::string& GetErrorMessage() const { return errorMessage_; }
  void SetErrorMessage(std::string message) { errorMessage_ = std::move(message); }

private:
  std::unique_ptr<Json::Value> root_;
  std::string errorMessage_;
};

// Converts one value of a document to a typed output; a failure becomes the document's error
// message: the expected type, "; itemType=" and the found type, and ", itemValue=" and the
// found value when it has a text.
class JsonValueReader {
public:
  // A null value for patches: a member patched with it is removed.
  static const Json::Value NULL_VALUE;

  explicit JsonValueReader(std::shared_ptr<JsonRootContext> root);

  bool ReadItem(Json::Value& value, JsonObject& output);
  bool ReadItem(Json::Value& value, JsonArray& output);
  bool ReadItem(const Json::Value& value, std::string& output);
  bool ReadItem(const Json::Value& value, bool& output);
  // Integers accept reals without a fraction; booleans are never numbers.
  bool ReadItem(const Json::Value& value, std::int32_t& output);
  bool ReadItem(const Json::Value& value, std::int64_t& output);
  bool ReadItem(const Json::Value& value, std::uint32_t& output);
  bool ReadItem(const Json::Value& value, std::uint64_t& output);
  bool ReadItem(const Json::Value& value, float& output);
  bool ReadItem(const Json::Value& value, double& output);

  // Reads the value as text and converts it with `convert` (a `bool (const std::string&, T&)`
  // such as `zarn::TimeInterval::Parse`).
  template <typename T, typename Convert>
  bool Read(const Json::Value& value, T& output, Convert&& convert);

  static std::string CreateErrorMessage(const std::string& expectedName, const Json::Value& value);

private:
  bool Fail(const char* expectedName, const Json::Value& value);

  std::shared_ptr<JsonRootContext> root_;
};

// A view of an object or array inside a document.
class BaseJsonObject {
public:
  // Walks the member names of an object (or the indexes of an array) in JsonCpp's order.
  class Iterator {
  public:
    Iterator(const std::shared_ptr<JsonRootContext>& root, Json::Value& value);
    bool HasNext() const { return position_ < count_; }
    Iterator& operator++();
    // The current member's name; false when the document has been released or the walk is
    // over an array.
    bool GetKey(std::string& output) const;
    // The current member's value; false as for `GetKey`, or when the value reader refuses it
    // (its message is then the document's error message).
    bool GetValue(std::string& output) const;
    bool GetValue(JsonObject& output) const;

  private:
    template <typename T>
    bool ReadValue(T& output) const;

    std::weak_ptr<JsonRootContext> root_;
    Json::Value* value_;
    std::vector<std::string> names_;
    std::size_t position_ = 0;
    std::size_t count_ = 0;
  };

  virtual ~BaseJsonObject();

  const std::string& GetErrorMessage() const { return root_->GetErrorMessage(); }
  // Members or elements; 0 for null and scalars.
  std::uint32_t GetLength() const;
  // Compact one-line JSON followed by a line feed.
  virtual std::string ToString() const;
  // For writing: assigning to a member replaces it.
  Json::Value& GetRawValue() const { return *value_; }
  Iterator GetIterator() const { return Iterator(root_, *value_); }

protected:
  explicit BaseJsonObject(JsonRootContext::RootType type);
  BaseJsonObject(std::shared_ptr<JsonRootContext> root, Json::Value* value);

  // Replaces the view with a new document whose root is of `type`.
  void ResetDocument(JsonRootContext::RootType type);
  // Parses `text` into the (new) document; false with the error message set on failure.
  bool ParseDocument(const std::string& text, JsonRootContext::RootType type);
  void SetErrorMessage(std::string message) const { root_->SetErrorMessage(std::move(message)); }

  std::shared_ptr<JsonRootContext> root_;
  Json::Value* value_;
};

class JsonObject : public BaseJsonObject {
public:
  // A new document holding an empty object.
  JsonObject();
  JsonObject(std::shared_ptr<JsonRootContext> root, Json::Value* value) : BaseJsonObject(std::move(root), value) {}

  // Gives `object` a new document; true when `text` is JSON whose root is an object.
  static bool Parse(const std::string& text, JsonObject& object);

  // Whatever its type, null included.
  bool Has(const std::string& name) const;
  // True for a null or missing member; a missing member is added as null.
  bool IsNull(const std::string& name);
  // Replace the member with a new empty object or array and return a view of it.
  JsonObject InsertObject(const std::string& name);
  JsonArray InsertArray(const std::string& name);
  // Shallow merge: each member of `other` replaces this object's member of that name as a
  // whole; a null member removes it.
  JsonObject& Patch(const BaseJsonObject& other);

  // A missing or null member fails only when `required`; otherwise the output is unchanged.
  template <typename T>
  bool Get(const std::string& name, T& output, bool required);
  // Filled only on success.
  template <typename T>
  bool Get(const std::string& name, std::optional<T>& output, bool required);
  // Read as text, then converted with `convert`.
  template <typename T, typename Convert>
  bool Get(const std::string& name, T& output, Convert&& convert, bool required);

private:
  // The member to read, or null when there is none to read (`result` then holds the outcome).
  Json::Value* FindReadable(const std::string& name, bool required, bool& result);
  bool ReadFailed(const std::string& name);
};

class JsonArray : public BaseJsonObject {
public:
  // A new document holding an empty array.
  JsonArray();
  JsonArray(std::shared_ptr<JsonRootContext> root, Json::Value* value) : BaseJsonObject(std::move(root), value) {}

  static bool Parse(const std::string& text, JsonArray& array);

  // Append a new empty object or array.
  JsonObject InsertObject();
  JsonArray InsertArray();
  // Set the element at `index`, growing the array with nulls when needed.
  JsonObject InsertObject(std::uint32_t index);
  JsonArray InsertArray(std::uint32_t index);
  void Resize(std::uint32_t count);
  bool Has(std::uint32_t index) const;
  // An index beyond the end grows the array with nulls up to it.
  bool IsNull(std::uint32_t index);

  // An index beyond the end grows the array as `IsNull` does and reads a null.
  template <typename T>
  bool Get(std::uint32_t index, T& output);
  template <typename T>
  bool Get(std::uint32_t index, std::optional<T>& output);
  template <typename T, typename Convert>
  bool Get(std::uint32_t index, T& output, Convert&& convert);

private:
  Json::Value& Element(std::uint32_t index);
  bool ReadFailed(std::uint32_t index);
};

template <typename T, typename Convert>
bool JsonValueReader::Read(const Json::Value& value, T& output, Convert&& convert) {
  std::string text;
  if (!ReadItem(value, text)) return false;
  T converted = output;
  if (!convert(text, converted)) return Fail("specified type", value);
  output = std::move(converted);
  return true;
}

template <typename T>
bool JsonObject::Get(const std::string& name, T& output, bool required) {
  bool result = false;
  Json::Value* member = FindReadable(name, required, result);
  if (member == nullptr) return result;
  return JsonValueReader(root_).ReadItem(*member, output) || ReadFailed(name);
}

template <typename T>
bool JsonObject::Get(const std::string& name, std::optional<T>& output, bool required) {
  bool result = false;
  Json::Value* member = FindReadable(name, required, result);
  if (member == nullptr) return result;
  T value{};
  if (!JsonValueReader(root_).ReadItem(*member, value)) return ReadFailed(name);
  output = std::move(value);
  return true;
}

template <typename T, typename Convert>
bool JsonObject::Get(const std::string& name, T& output, Convert&& convert, bool required) {
  bool result = false;
  Json::Value* member = FindReadable(name, required, result);
  if (member == nullptr) return result;
  return JsonValueReader(root_).Read(*member, output, convert) || ReadFailed(name);
}

template <typename T>
bool JsonArray::Get(std::uint32_t index, T& output) {
  return JsonValueReader(root_).ReadItem(Element(index), output) || ReadFailed(index);
}

template <typename T>
bool JsonArray::Get(std::uint32_t index, std::optional<T>& output) {
  T value{};
  if (!Get(index, value)) return false;
  output = std::move(value);
  return true;
}

template <typename T, typename Convert>
bool JsonArray::Get(std::uint32_t index, T& output, Convert&& convert) {
  return JsonValueReader(root_).Read(Element(index), output, convert) || ReadFailed(index);
}

}  // namespace zarn
