#include "json/serializer.h"

#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "json/json_serializer.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include <filesystem>

namespace tavrel::json {

using service_library::Logger;

namespace {

template <typename Buffer>
bool deserializeRecord(ISerializable& record, const Buffer& buffer) {
  Poco::JSON::Object::Ptr object;
  JsonSerializer::readFromBuffer(object, buffer);
  return record.Deserialize(*object, ISerializable::FetchVersion(object));
}

}  // namespace

std::uint32_t ISerializable::FetchVersion(const Poco::JSON::Object::Ptr& object) {
  if (!object) throw Poco::NullPointerException();
  if (!object->has("version")) return 1;
  return object->get("version").convert<std::uint32_t>();
}

bool Serializer::Serialize(const Poco::JSON::Object::Ptr& object, const std::string& filePath) {
  // A folder that cannot be made shows up as a failure to write the file.
  file_system::createDirectoryForFile(file_system::Path(filePath));
  if (!object) throw Poco::NullPointerException();
  return JsonSerializer::writeToFile(object, filePath);
}

bool Serializer::Serialize(const ISerializable& record, const std::string& filePath) {
  Poco::JSON::Object::Ptr object(new Poco::JSON::Object);
  record.Serialize(*object);
  return Serialize(object, filePath);
}

bool Serializer::SerializeToBuffer(const Poco::JSON::Object::Ptr& object, std::string& buffer) {
  return JsonSerializer::writeToBuffer(object, buffer);
}

bool Serializer::Deserialize(Poco::JSON::Object::Ptr& object, const std::string& filePath) {
  std::error_code error;
  const auto status = std::filesystem::status(filePath, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
    Logger::Error("File does not exist or directory path was passed to Serializer::Deserialize ('{}')", filePath);
    return false;
  }
  return JsonSerializer::readFromFile(object, filePath);
}

bool Serializer::Deserialize(ISerializable& record, const std::string& filePath) {
  Poco::JSON::Object::Ptr object(new Poco::JSON::Object);
  if (!Deserialize(object, filePath)) return false;
  return record.Deserialize(*object, ISerializable::FetchVersion(object));
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Object::Ptr& object, const std::string& buffer) {
  return JsonSerializer::readFromBuffer(object, buffer);
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Object::Ptr& object, const char* buffer) {
  return JsonSerializer::readFromBuffer(object, buffer);
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Object::Ptr& object, const QByteArray& buffer) {
  return JsonSerializer::readFromBuffer(object, buffer);
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Array::Ptr& array, const std::string& buffer) {
  return JsonSerializer::readFromBuffer(array, buffer);
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Array::Ptr& array, const char* buffer) {
  return JsonSerializer::readFromBuffer(array, buffer);
}

bool Serializer::DeserializeFromBuffer(Poco::JSON::Array::Ptr& array, const QByteArray& buffer) {
  return JsonSerializer::readFromBuffer(array, buffer);
}

bool Serializer::DeserializeFromBuffer(ISerializable& record, const std::string& buffer) {
  return deserializeRecord(record, buffer);
}

bool Serializer::DeserializeFromBuffer(ISerializable& record, const QByteArray& buffer) {
  return deserializeRecord(record, buffer);
}

}  // namespace tavrel::json
