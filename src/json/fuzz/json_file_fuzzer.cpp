// Feeds file contents to the JSON file readers: settings, caches and records that other programs
// or a damaged disk may have left in any state. A reader gives false for what it cannot read.
#include "json/json_serializer.h"
#include "json/json_utilities.h"
#include "json/object.h"
#include "json/serializer.h"
#include "tests/support/temporary_root.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class VersionedRecord : public tavrel::json::ISerializable {
public:
  void Serialize(Poco::JSON::Object& object) const override { object.set("name", name_); }
  bool Deserialize(const Poco::JSON::Object& object, std::uint32_t) override {
    if (!object.has("name")) return false;
    name_ = object.getValue<std::string>("name");
    return true;
  }

private:
  std::string name_;
};

const std::string& fuzzedFilePath() {
  static const std::string path = (tavrel::test_support::temporaryRoot() / "fuzzed.json").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrel::json;
  const std::string& path = fuzzedFilePath();
  tavrel::test_support::writeTextFile(path, std::string(reinterpret_cast<const char*>(data), size));

  Poco::JSON::Object::Ptr object;
  JsonSerializer::readFromFile(object, path);
  if (const auto parsed = JsonSerializer::readFromFile(path)) parsed->stringify();
  isValidJsonFile(path);
  try {
    VersionedRecord record;
    Serializer::Deserialize(record, path);
  } catch (const Poco::Exception&) {
    // A "version" or "name" of another type throws the conversion's exception.
  }
  return 0;
}
