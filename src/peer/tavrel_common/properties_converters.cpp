#include "peer/tavrel_common/properties_converters.h"

#include <json/value.h>

#include "peer/protocols/peer_common.pb.h"
#include "peer/tavrel_common/properties.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {

namespace {

// Reads every member of `json` with `readProperty` into a committed map; `properties` is
// replaced only when all of them read.
template <typename ReadProperty>
bool ReadPropertiesMembers(const zarn::JsonObject& json, Properties& properties, ReadProperty readProperty) {
  Properties::Builder builder;
  for (auto member = json.GetIterator(); member.HasNext(); ++member) {
    std::string name;
    Property property;
    if (!member.GetKey(name) || !readProperty(member, name, property)) return false;
    builder.Insert(property);
  }
  properties = builder.Build();
  return true;
}

void WriteDeletionsAsNull(const PropertiesDiff& diff, zarn::JsonObject& json) {
  for (auto deletion = diff.DeletionsBegin(); deletion != diff.DeletionsEnd(); ++deletion) {
    json.GetRawValue()[*deletion] = zarn::JsonValueReader::NULL_VALUE;
  }
}

}  // namespace

bool PropertiesJsonConverter::Convert(const zarn::JsonObject& json, Properties& properties) {
  return ReadPropertiesMembers(json, properties, [](const auto& member, const std::string& name, Property& property) {
    std::string value;
    if (!member.GetValue(value)) return false;
    property = Property(name, value);
    return true;
  });
}

void PropertiesJsonConverter::Convert(const Properties& properties, zarn::JsonObject& json) {
  for (auto entry = properties.Begin(); entry != properties.End(); ++entry) {
    json.GetRawValue()[entry->GetName()] = entry->GetValue();
  }
}

void PropertiesDiffJsonConverter::Convert(const PropertiesDiff& diff, zarn::JsonObject& json) {
  for (auto update = diff.UpdatesBegin(); update != diff.UpdatesEnd(); ++update) {
    json.GetRawValue()[update->first] = update->second;
  }
  WriteDeletionsAsNull(diff, json);
}

bool UserPropertiesJsonConverter::Convert(const zarn::JsonObject& json, Properties& properties) {
  return ReadPropertiesMembers(json, properties, [](const auto& member, const std::string& name, Property& property) {
    zarn::JsonObject object;
    return member.GetValue(object) && UserPropertyJsonConverter::Convert(object, property, name);
  });
}

void UserPropertiesJsonConverter::Convert(const Properties& properties, zarn::JsonObject& json) {
  for (auto entry = properties.Begin(); entry != properties.End(); ++entry) {
    UserPropertyJsonConverter::Convert(*entry, json);
  }
}

void UserPropertiesDiffJsonConverter::Convert(const PropertiesDiff& diff, zarn::JsonObject& json) {
  for (auto update = diff.UpdatesBegin(); update != diff.UpdatesEnd(); ++update) {
    UserPropertyJsonConverter::Convert(Property(update->first, update->second), json);
  }
  WriteDeletionsAsNull(diff, json);
}

bool UserPropertyJsonConverter::Convert(zarn::JsonObject json, Property& property, const std::string& name) {
  std::string value;
  if (!json.Get("value", value, true)) return false;
  property = Property(name, value);
  return true;
}

void UserPropertyJsonConverter::Convert(const Property& property, zarn::JsonObject& json) {
  json.InsertObject(property.GetName()).GetRawValue()["value"] = property.GetValue();
}

bool PropertiesPbConverter::Convert(const PropertyMessages& messages, Properties& properties) {
  Properties::Builder builder;
  for (const auto& message : messages) builder.Insert(Property(message.name(), message.value()));
  properties = builder.Build();
  return true;
}

void PropertiesPbConverter::Convert(const Properties& properties, PropertyMessages& messages) {
  for (auto entry = properties.Begin(); entry != properties.End(); ++entry) {
    auto* message = messages.Add();
    message->set_name(entry->GetName());
    message->set_value(entry->GetValue());
  }
}

}  // namespace tavrel::common_1_92_2
