#include "service_macos/privileged_service_common.h"

namespace tavrel::service_macos {

namespace authorization = platform::xpc::authorization;

const std::map<std::string, PrivilegedServiceCommon::RightInfo>& PrivilegedServiceCommon::commandInfo() {
  static const std::map<std::string, RightInfo> table{
      {commands::changeFolderPermissions,
       {"com.zarn.tavrel.PrivilegedService.permissionsChange", "allow", "We're trying to change folder permissions."}},
      {commands::createFolder,
       {"com.zarn.tavrel.PrivilegedService.createDir", "allow", "We're trying to create a folder."}},
      {commands::fillProcessInformation,
       {"com.zarn.tavrel.PrivilegedService.fillProcessInfo", "allow",
        "We're trying gather information about running processes."}},
  };
  return table;
}

std::optional<std::string> PrivilegedServiceCommon::authorizationRightForCommand(const std::string& command) {
  const auto found = commandInfo().find(command);
  if (found == commandInfo().end()) return std::nullopt;
  return found->second.authRightName;
}

void PrivilegedServiceCommon::enumerateRightsUsingBlock(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& block) {
  for (const auto& [command, info] : commandInfo())
    block(info.authRightName, info.authRightDefault, info.authRightDescription);
}

void PrivilegedServiceCommon::setupAuthorizationRights(
    const std::optional<authorization::ExternalForm>& authorizationForm) {
  enumerateRightsUsingBlock([&](const std::string& name, const std::string& rule, const std::string& prompt) {
    if (authorization::rightGet(name) != authorization::errAuthorizationDenied) return;
    if (authorizationForm) authorization::rightSet(*authorizationForm, name, rule, prompt);
  });
}

}  // namespace tavrel::service_macos
