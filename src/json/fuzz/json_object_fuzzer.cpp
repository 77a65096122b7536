// Feeds outside text (HTTP bodies, page messages, stored documents) to the JSON object and array
// readers and to the typed access on what they read. Whatever reads must write back as text that
// reads again, and masking for logs must take any text.
#include "json/json_serializer.h"
#include "json/masking.h"
#include "json/object.h"

#include <Poco/Exception.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tavrel::json::JsonError;
using tavrel::json::Object;

template <typename T>
void readEachAs(const Object& object) {
  for (const auto& name : object.keys()) {
    try {
      object.get<T>(name, "fuzz");
    } catch (const JsonError&) {}
  }
}

void readMembers(const Object& object) {
  readEachAs<std::string>(object);
  readEachAs<tavrel::json::Optional<std::int64_t>>(object);
  readEachAs<std::uint16_t>(object);
  readEachAs<double>(object);
  readEachAs<bool>(object);
  readEachAs<Object>(object);
  readEachAs<std::vector<std::string>>(object);
  readEachAs<tavrel::json::Array<Object>>(object);
}

// The file writer's text (pure ASCII) and the compact text must read back.
void checkWrittenTextReads(const Object& object) {
  std::string written;
  Poco::JSON::Object::Ptr pointer(new Poco::JSON::Object(object.underlying()));
  if (!tavrel::json::JsonSerializer::writeToBuffer(pointer, written)) std::abort();
  const std::string compact = object.stringify();
  try {
    Poco::JSON::Object::Ptr reread;
    tavrel::json::JsonSerializer::readFromBuffer(reread, written);
    Object::parse(compact);
  } catch (const Poco::Exception& error) {
    std::fprintf(stderr, "Written JSON does not read back: %s\n%s\n%s\n", error.displayText().c_str(), written.c_str(),
                 compact.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tavrel::json::internals::maskedFreeText(text);
  tavrel::json::internals::toAsciiJson(text);
  try {
    const auto object = Object::parse(text);
    readMembers(*object);
    tavrel::json::internals::maskedObjectText(object->underlying());
    checkWrittenTextReads(*object);
  } catch (const Poco::Exception&) {}
  try {
    const auto array = tavrel::json::Array<Object>::parse(text);
    for (std::size_t index = 0; index < array->size(); ++index) {
      try {
        readMembers(array->at(index));
      } catch (const JsonError&) {}
    }
  } catch (const Poco::Exception&) {}
  return 0;
}
