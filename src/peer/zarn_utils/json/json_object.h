#pragma once
// JSON documents of the peer library over JsonCpp, the communication service's views: objects
// and arrays that share one document, typed reads that never throw and leave one error text in
// the document ("Failed to read field \"limit\" as type=unsigned int; itemType=string,
// itemValue=ten"), and shallow patching. Asking the peer's views whether a member or element
// is null never adds it: a missing one simply counts as null.
//
//   zarn_1_92_2::JsonObject reply;
//   if (!zarn_1_92_2::JsonObject::Parse(body, reply)) logger.Warning("%s", reply.GetErrorMessage().c_str());
//   zarn_1_92_2::TimeInterval window;
//   reply.Get("checking_window", window, &zarn_1_92_2::TimeInterval::Parse, true);
//   if (reply.IsNull("next")) { ... }   // reply unchanged

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/json/json_object.h"

namespace zarn_1_92_2 {

using zarn::BaseJsonObject;
using zarn::JsonRootContext;
using zarn::JsonValueReader;

class JsonObject : public zarn::JsonObject {
public:
  using zarn::JsonObject::JsonObject;
  JsonObject(const zarn::JsonObject& object) : zarn::JsonObject(object) {}

  // True when the member is missing or null.
  bool IsNull(const std::string& name) const;
};

class JsonArray : public zarn::JsonArray {
public:
  using zarn::JsonArray::JsonArray;
  JsonArray(const zarn::JsonArray& array) : zarn::JsonArray(array) {}

  // True when the element is null or lies past the end.
  bool IsNull(std::uint32_t index) const;
};

// Reads every element of the array member `name` of `json` as an object with `readItem`; stops
// at the first element that is no object or that `readItem` refuses.
template <typename ReadItem>
bool ReadObjectItems(zarn::JsonObject& json, const std::string& name, ReadItem readItem) {
  zarn::JsonArray items;
  if (!json.Get(name, items, true)) return false;
  for (std::uint32_t index = 0; index < items.GetLength(); ++index) {
    zarn::JsonObject item;
    if (!items.Get(index, item) || !readItem(item)) return false;
  }
  return true;
}

}  // namespace zarn_1_92_2
