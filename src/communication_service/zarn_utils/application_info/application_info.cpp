#include "communication_service/zarn_utils/application_info/application_info.h"

#include <optional>
#include <utility>

#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

std::string ApplicationInfo::Extension::ToString() const {
  return version_.empty() ? name_ : String::Format("%s/%s", name_.c_str(), version_.c_str());
}

bool ApplicationInfo::ReadFromConfig(const ConfigReader& reader) {
  std::optional<std::string> name;
  std::optional<std::string> version;
  if (!reader.Get("name", name, false) || !reader.Get("version", version, false)) return false;
  if (name && version) {
    name_ = *name;
    version_ = *version;
  }
  return true;
}

bool ApplicationInfo::ReadFromJson(JsonObject json, const IContextLogger& logger, bool lenient) {
  const std::pair<const char*, std::string*> members[] = {{"name", &name_}, {"version", &version_}};
  for (const auto& [member, field] : members) {
    if (!json.Get(member, *field, false)) {
      logger.Warning("%s", json.GetErrorMessage().c_str());
      if (!lenient) return false;
    }
  }
  return true;
}

}  // namespace zarn
