#include "communication_service/zarn_utils/endpoint/deployment_domain.h"

#include <cstdlib>

namespace zarn {

namespace {

struct DomainSetting {
  const char* variable;
  const char* fallback;
};

constexpr DomainSetting kDomainSettings[] = {
    {"TAVREL_DOMAIN_PRODUCTION", "zarn.invalid"},
    {"TAVREL_DOMAIN_TEST", "test.zarn.invalid"},
    {"TAVREL_DOMAIN_PREPRODUCTION", "preproduction.zarn.invalid"},
    {"TAVREL_DOMAIN_CHINA", "china.zarn.invalid"},
    {"TAVREL_DOMAIN_CHINA_PREPRODUCTION", "preproduction.china.zarn.invalid"},
};

}  // namespace

std::string DeploymentDomainName(DeploymentDomain domain) {
  const DomainSetting& setting = kDomainSettings[static_cast<std::size_t>(domain)];
  const char* value = std::getenv(setting.variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(setting.fallback);
}

}  // namespace zarn
