#pragma once
// Builds the JSON text of one message from native code to a web page of the client. The pages
// depend on the exact text: object members in byte order of their names with no spaces, arrays
// written "[ a, b ]" (an empty one "[  ]"), floats in their shortest round-trip form.
//
//   JsonMessageBuilder builder;
//   builder.makeCommand("ShowFriendsWindow")
//       .addStringProperty("userId", userId)
//       .addNullableGameReleaseKeyProperty("releaseKey", releaseKey);
//   sender.publishToJs(builder.toString());
//   // {"Arguments":{"releaseKey":null,"userId":"123"},"Command":"ShowFriendsWindow"}
//
// Strings are escaped so that the text is always valid JSON (quotes, backslashes and control
// characters); not-a-number and infinite floats are written as null. Member names and literals
// are written as given: they must already be valid JSON.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {

class JsonMessageBuilder {
public:
  class JsonVar {
  public:
    virtual ~JsonVar() = default;
    virtual std::string toString() const = 0;
  };

  class JsonObject : public JsonVar {
  public:
    // Every add replaces a member of the same name, which keeps its place in the name order.
    JsonObject& addStringProperty(const std::string& name, const std::string& value);
    JsonObject& addNullableStringProperty(const std::string& name, const Optional<std::string>& value);
    JsonObject& addWStringProperty(const std::string& name, const std::wstring& value);
    JsonObject& addBoolProperty(const std::string& name, bool value);
    JsonObject& addNullableBoolProperty(const std::string& name, const Optional<bool>& value);
    JsonObject& addFloatProperty(const std::string& name, float value);
    JsonObject& addNullableFloatProperty(const std::string& name, const Optional<float>& value);
    JsonObject& addNumericSignedProperty(const std::string& name, std::int64_t value);
    JsonObject& addNullableNumericSignedProperty(const std::string& name, const Optional<std::int64_t>& value);
    JsonObject& addNumericUnsignedProperty(const std::string& name, std::uint64_t value);
    JsonObject& addNullableGameReleaseKeyProperty(const std::string& name, const Optional<GameReleaseKey>& value);
    JsonObject& addStringArrayProperty(const std::string& name, const std::vector<std::string>& values);
    // The values are shared with the caller, not copied.
    JsonObject& addArrayProperty(const std::string& name, const std::vector<std::shared_ptr<JsonVar>>& values);
    // The literal verbatim; the empty text writes "{}".
    JsonObject& addObjectFromLiteral(const std::string& name, const std::string& literal);
    JsonObject& addNull(const std::string& name);
    JsonObject& addProperty(const std::string& name, std::shared_ptr<JsonVar> value);
    // The new empty child object, valid while it stays a member.
    JsonObject& addObject(const std::string& name);

    bool containsObject(const std::string& name) const;
    // The member's value, or an empty pointer.
    std::shared_ptr<JsonVar> get(const std::string& name) const;

    std::string toString() const override;

  private:
    std::map<std::string, std::shared_ptr<JsonVar>> members_;
  };

  class JsonString : public JsonVar {
  public:
    // Takes the raw text and escapes it once.
    explicit JsonString(const std::string& text);
    std::string toString() const override;

  private:
    std::string escaped_;
  };

  class JsonWString : public JsonVar {
  public:
    explicit JsonWString(std::wstring text);
    // Throws `StringError` when the text cannot be converted to UTF-8.
    std::string toString() const override;

  private:
    std::wstring text_;
  };

  class JsonFloat : public JsonVar {
  public:
    explicit JsonFloat(float value);
    std::string toString() const override;

  private:
    float value_;
  };

  class JsonBoolean : public JsonVar {
  public:
    explicit JsonBoolean(bool value);
    std::string toString() const override;

  private:
    bool value_;
  };

  class JsonNumericSigned : public JsonVar {
  public:
    explicit JsonNumericSigned(std::int64_t value);
    std::string toString() const override;

  private:
    std::int64_t value_;
  };

  class JsonNumericUnsigned : public JsonVar {
  public:
    explicit JsonNumericUnsigned(std::uint64_t value);
    std::string toString() const override;

  private:
    std::uint64_t value_;
  };

  class JsonArray : public JsonVar {
  public:
    explicit JsonArray(std::vector<std::shared_ptr<JsonVar>> values);
    std::string toString() const override;

  private:
    std::vector<std::shared_ptr<JsonVar>> values_;
  };

  class JsonObjectLiteral : public JsonVar {
  public:
    explicit JsonObjectLiteral(std::string text);
    std::string toString() const override;

  private:
    std::string text_;
  };

  // Sets "Command" to the name and returns the new, empty "Arguments" object.
  JsonObject& makeCommand(const std::string& command);
  // Sets "Command" to the name and "Arguments" to the given JSON text ("{}" when empty).
  JsonMessageBuilder& makeCommand(const std::string& command, const std::string& arguments);
  // Sets "ProblemReport" to the name and returns the new, empty "Arguments" object.
  JsonObject& makeProblemReport(const std::string& reportName);

  JsonObject& root() { return root_; }
  std::string toString() const;

private:
  JsonObject root_;
};

}  // namespace tavrel::fundamentals
