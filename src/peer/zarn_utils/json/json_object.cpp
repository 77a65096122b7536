#include "peer/zarn_utils/json/json_object.h"

#include <json/value.h>

namespace zarn_1_92_2 {

bool JsonObject::IsNull(const std::string& name) const {
  const Json::Value& value = GetRawValue();
  return !value.isObject() || !value.isMember(name) || value[name].isNull();
}

bool JsonArray::IsNull(std::uint32_t index) const {
  const Json::Value& value = GetRawValue();
  return !value.isArray() || index >= value.size() || value[index].isNull();
}

}  // namespace zarn_1_92_2
