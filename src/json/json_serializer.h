#pragma once
// Reading and writing JSON files and texts. Written JSON is POCO's indented form
// made pure ASCII (non-ASCII characters become \uXXXX escapes). A file is written
// to its name plus ".temporary" and then moved over the target, so a reader (or a
// crash) never sees a half-written file. An empty file reads as an empty object.
//
//   Poco::JSON::Object::Ptr settings;
//   if (json::JsonSerializer::readFromFile(settings, path)) { ... }
//   json::JsonSerializer::writeToFile(settings, path);
//   Optional<json::Object> parsed = json::JsonSerializer::readFromFile(path);

#include "fundamentals/optional.h"

#include <Poco/SharedPtr.h>

#include <string>

class QByteArray;

namespace Poco::JSON {
class Object;
class Array;
}  // namespace Poco::JSON

namespace tavrel::json {

class Object;

class JsonSerializer {
public:
  // File and JSON errors are logged and give false; `object` is then left as it was.
  static bool readFromFile(Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& filePath);
  static fundamentals::Optional<Object> readFromFile(const std::string& filePath);

  // Throws POCO's NullPointerException for a null object before touching the file.
  static bool writeToFile(const Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& filePath);
  static bool writeToFile(const Object& object, const std::string& filePath);

  static bool writeToBuffer(const Poco::SharedPtr<Poco::JSON::Object>& object, std::string& buffer);
  static bool writeToBuffer(const Poco::SharedPtr<Poco::JSON::Array>& array, std::string& buffer);

  // Invalid text throws the parser's exception; a top-level value of the other kind
  // throws POCO's BadCastException. Returns true when it returns.
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& buffer);
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const char* buffer);
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const QByteArray& buffer);
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const std::string& buffer);
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const char* buffer);
  static bool readFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const QByteArray& buffer);
};

namespace internals {

// POCO's JSON text made pure ASCII: non-ASCII and control characters (except tab and
// line feed) as \uXXXX with upper-case digits, characters above the basic plane as
// surrogate pairs.
std::string toAsciiJson(const std::string& utf8);

}  // namespace internals

}  // namespace tavrel::json
