#pragma once
// The privileged service's protocol as the client and the daemon both use it, and the table of
// authorization rights that its requests need: for each request that needs the user's consent,
// the right's name, the rule under which it is registered and the prompt.
//
//   if (auto right = PrivilegedServiceCommon::authorizationRightForCommand(commands::createFolder))
//     status = platform::xpc::authorization::check(externalForm, *right);
//
// Requests travel as the method's selector name with a JSON array of arguments; the reply is a
// JSON array with one value. Authorizations are lower-case hexadecimal texts of their 32 bytes;
// an error is null (none) or {"domain", "code", "description"}; process information is an array
// of {"pid", "path", "arguments", "elevated"}.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/xpc/authorization.h"

namespace tavrel::service_macos {

// The daemon's label, Mach service name, tool file name and installed name.
inline constexpr const char* privilegedServiceLabel = "com.zarn.tavrel.PrivilegedService";
// The label of the older daemon that an installation removes.
inline constexpr const char* oldPrivilegedServiceLabel = "com.zarn.tavrel.service";

namespace commands {
inline constexpr const char* getVersion = "getVersionWithReply:";
inline constexpr const char* changeFolderPermissions = "changeFolderPermissionsAtPath:authorization:withReply:";
inline constexpr const char* createFolder = "createFolderAtPath:authorization:withReply:";
inline constexpr const char* fillProcessInformation = "fillProcessInformationForPids:authorization:withReply:";
inline constexpr const char* renameClientBundle = "renameClientBundleAtPath:withReply:";
inline constexpr const char* removeOldPrivilegedService = "removeOldPrivilegedService";
inline constexpr const char* requestShutdown = "requestShutdown";
}  // namespace commands

class PrivilegedServiceCommon {
public:
  struct RightInfo {
    std::string authRightName;
    std::string authRightDefault;
    std::string authRightDescription;
  };

  // Keyed by the request's selector name; built once.
  static const std::map<std::string, RightInfo>& commandInfo();
  static std::optional<std::string> authorizationRightForCommand(const std::string& command);
  static void enumerateRightsUsingBlock(
      const std::function<void(const std::string& name, const std::string& rule, const std::string& prompt)>& block);
  // Defines each right that the database does not know yet; defined rights keep their rule.
  static void setupAuthorizationRights(const std::optional<platform::xpc::authorization::ExternalForm>& authorization);
};

}  // namespace tavrel::service_macos
