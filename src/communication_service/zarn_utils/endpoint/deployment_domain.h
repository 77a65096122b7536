#pragma once
// The store's domains, one per deployment: settings read from the environment
// (TAVREL_DOMAIN_PRODUCTION, _TEST, _PREPRODUCTION, _CHINA, _CHINA_PREPRODUCTION). An unset one
// falls back to a name in the reserved ".invalid" domain, which never resolves. The built-in
// service hosts are a label below one of them.
//
//   std::string host = "gameplay." + zarn::DeploymentDomainName(zarn::DeploymentDomain::TEST);

#include <string>

namespace zarn {

enum class DeploymentDomain { WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD };

std::string DeploymentDomainName(DeploymentDomain domain);

}  // namespace zarn
