#pragma once
// The forms in which properties travel. Plain JSON, for lobbies, lobby members and rich
// presence: {"name": "value"}, a deletion as null. The users service's form for user data:
// {"name": {"value": "..."}}, a deletion as null. The lobby protocols' form: one
// peer_common::Property per entry. Reading gives a committed map that holds exactly what was
// read; of two elements with one name the first counts.
//
//   tavrel::common_1_92_2::Properties properties;
//   if (!tavrel::common_1_92_2::PropertiesJsonConverter::Convert(reply, properties)) {
//     logger.Warning("%s", reply.GetErrorMessage().c_str());   // properties unchanged
//   }
//   tavrel::common_1_92_2::PropertiesDiffJsonConverter::Convert(diff, body);
//
// JSON readers return false and leave the reason in the document's error message; the target
// is then untouched. Writers set only the members they name and keep the object's others.

#include <string>

namespace zarn {
class JsonObject;
}

namespace google::protobuf {
template <typename Element>
class RepeatedPtrField;
}

namespace tavrel::common::protocols::peer_common {
class Property;
}

namespace tavrel::common_1_92_2 {

class Property;
class Properties;
class PropertiesDiff;

using PropertyMessages = google::protobuf::RepeatedPtrField<common::protocols::peer_common::Property>;

class PropertiesJsonConverter {
public:
  // Every member must be a JSON string.
  static bool Convert(const zarn::JsonObject& json, Properties& properties);
  static void Convert(const Properties& properties, zarn::JsonObject& json);
};

class PropertiesDiffJsonConverter {
public:
  // Updates, then deletions as null: a name that is both ends null.
  static void Convert(const PropertiesDiff& diff, zarn::JsonObject& json);
};

class UserPropertiesJsonConverter {
public:
  // Every member must be an object with a string "value".
  static bool Convert(const zarn::JsonObject& json, Properties& properties);
  static void Convert(const Properties& properties, zarn::JsonObject& json);
};

class UserPropertiesDiffJsonConverter {
public:
  static void Convert(const PropertiesDiff& diff, zarn::JsonObject& json);
};

class UserPropertyJsonConverter {
public:
  // `json` is the member's object; its required "value" becomes the property's value.
  static bool Convert(zarn::JsonObject json, Property& property, const std::string& name);
  // Replaces the member of the property's name by {"value": ...}.
  static void Convert(const Property& property, zarn::JsonObject& json);
};

class PropertiesPbConverter {
public:
  // Never fails: the parser has already refused elements without a name or a value.
  static bool Convert(const PropertyMessages& messages, Properties& properties);
  // Appends every entry, in storage order, to what `messages` holds.
  static void Convert(const Properties& properties, PropertyMessages& messages);
};

}  // namespace tavrel::common_1_92_2
