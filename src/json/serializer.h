#pragma once
// `Serializer` writes a JSON file through a temporary file that is then moved over
// the target (creating the target's folder first), and reads versioned records
// (`ISerializable`) whose format version is the member "version" (1 when missing).
//
//   class Record : public json::ISerializable { ... };
//   Record record;
//   json::Serializer::Serialize(record, path);
//   bool ok = json::Serializer::Deserialize(record, path);

#include <Poco/SharedPtr.h>

#include <cstdint>
#include <string>

class QByteArray;

namespace Poco::JSON {
class Object;
class Array;
}  // namespace Poco::JSON

namespace tavrel::json {

class ISerializable {
public:
  virtual ~ISerializable() = default;
  // Fills `object`, which is empty when given.
  virtual void Serialize(Poco::JSON::Object& object) const = 0;
  virtual bool Deserialize(const Poco::JSON::Object& object, std::uint32_t version) = 0;

  // The member "version" as an unsigned 32-bit number, 1 when missing; a null object
  // throws POCO's NullPointerException.
  static std::uint32_t FetchVersion(const Poco::SharedPtr<Poco::JSON::Object>& object);
};

class Serializer {
public:
  // A target text that is not a valid path throws `file_system::PathError`; a null
  // object throws POCO's NullPointerException. When the move fails, the temporary
  // file stays next to the untouched target.
  static bool Serialize(const Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& filePath);
  static bool Serialize(const ISerializable& record, const std::string& filePath);
  static bool SerializeToBuffer(const Poco::SharedPtr<Poco::JSON::Object>& object, std::string& buffer);

  static bool Deserialize(Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& filePath);
  static bool Deserialize(ISerializable& record, const std::string& filePath);

  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const std::string& buffer);
  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const char* buffer);
  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Object>& object, const QByteArray& buffer);
  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const std::string& buffer);
  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const char* buffer);
  static bool DeserializeFromBuffer(Poco::SharedPtr<Poco::JSON::Array>& array, const QByteArray& buffer);
  static bool DeserializeFromBuffer(ISerializable& record, const std::string& buffer);
  static bool DeserializeFromBuffer(ISerializable& record, const QByteArray& buffer);
};

}  // namespace tavrel::json
