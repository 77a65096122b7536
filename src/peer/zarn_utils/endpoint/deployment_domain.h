#pragma once
// The store's domains per deployment, settings read from the environment; the communication
// service's.
//
//   std::string host = "users." + zarn_1_92_2::DeploymentDomainName(zarn_1_92_2::DeploymentDomain::TEST);

#include "communication_service/zarn_utils/endpoint/deployment_domain.h"

namespace zarn_1_92_2 {

using zarn::DeploymentDomain;
using zarn::DeploymentDomainName;

}  // namespace zarn_1_92_2
