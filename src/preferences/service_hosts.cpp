// Host selection of the backend services: the endpoint overrides of "environment.json", the
// end points of the remote configuration, and the built-in hosts of the backend environment.
//
// The built-in hosts are the service's label in one of the store's domains. The domains are
// settings of the deployment, read from the environment on each use (TAVREL_DOMAIN_*); an
// unset one falls back to a name in the reserved ".invalid" domain, which never resolves, so
// a build that was not configured reaches no one.
#include "preferences/configuration_provider.h"

#include "preferences/environment_preferences.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"

#include <array>
#include <cstdlib>
#include <mutex>

namespace tavrel::preferences {

using service_library::EnvironmentSettings;
using service_library::Logger;

namespace {

using Environment = EnvironmentSettings::EnvironmentType;

// The store's domains that built-in hosts belong to.
enum class Domain {
  Production,       // the public domain
  Staging,          // the staging domain
  Preproduction,    // the preproduction domain
  TestDomain,       // the internal test pseudo-domain
  StagingCluster,   // the container-cluster sub-domain of the staging domain
  InternalStaging,  // the internal pseudo-domains
  InternalPreproduction,
  InternalProduction,
  ProductApi,  // the product's own API domain
};

struct DomainSetting {
  const char* variable;
  const char* fallback;
};

constexpr std::array<DomainSetting, 9> domainSettings{{
    {"TAVREL_DOMAIN_PRODUCTION", "zarn.invalid"},
    {"TAVREL_DOMAIN_STAGING", "staging.zarn.invalid"},
    {"TAVREL_DOMAIN_PREPRODUCTION", "preproduction.zarn.invalid"},
    {"TAVREL_DOMAIN_TEST", "test.zarn.invalid"},
    {"TAVREL_DOMAIN_STAGING_CLUSTER", "cluster.staging.zarn.invalid"},
    {"TAVREL_DOMAIN_INTERNAL_STAGING", "internal-staging.zarn.invalid"},
    {"TAVREL_DOMAIN_INTERNAL_PREPRODUCTION", "internal-preproduction.zarn.invalid"},
    {"TAVREL_DOMAIN_INTERNAL_PRODUCTION", "internal-production.zarn.invalid"},
    {"TAVREL_DOMAIN_PRODUCT_API", "tavrel-api.invalid"},
}};

std::string domainName(Domain domain) {
  const auto& setting = domainSettings[static_cast<std::size_t>(domain)];
  const char* value = std::getenv(setting.variable);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(setting.fallback);
}

// One built-in host: a label in a domain.
struct BuiltIn {
  const char* label;
  Domain domain;

  std::string host() const { return std::string(label) + "." + domainName(domain); }
};

// The built-in hosts of the test, development, preproduction and production environments.
struct ServiceHosts {
  const char* serviceName;
  std::array<BuiltIn, 4> hosts;
};

std::string select(const ConfigurationProvider& configuration, const ServiceHosts& service, bool withScheme) {
  return configuration.selectHost(service.serviceName, service.hosts[0].host(), service.hosts[1].host(),
                                  service.hosts[2].host(), service.hosts[3].host(), withScheme);
}

// A service with one label and a domain per environment.
ServiceHosts hosts(const char* serviceName, Domain test, Domain development, Domain preproduction, Domain production) {
  return {serviceName,
          {{{serviceName, test}, {serviceName, development}, {serviceName, preproduction}, {serviceName, production}}}};
}

// A service with one host in every environment.
ServiceHosts everywhere(const char* serviceName, const char* label, Domain domain) {
  return {serviceName, {{{label, domain}, {label, domain}, {label, domain}, {label, domain}}}};
}

constexpr auto P = Domain::Production;
constexpr auto S = Domain::Staging;
constexpr auto PP = Domain::Preproduction;
constexpr auto T = Domain::TestDomain;

}  // namespace

std::string ConfigurationProvider::selectHost(const std::string& serviceName, const std::string& testHost,
                                              const std::string& developmentHost, const std::string& preproductionHost,
                                              const std::string& productionHost, bool withScheme) const {
  std::shared_lock lock(instanceGuard_);
  const std::string prefix = withScheme ? "https://" : "";
  if (applyEndpointOverrides_) {
    if (const auto override = environment_preferences::endpointOverride(serviceName)) return prefix + *override;
  }
  const auto environment = EnvironmentSettings::GetEnvironment();
  if (environment == Environment::Preproduction) return prefix + preproductionHost;
  if (!endPoints_.empty() && !serviceName.empty()) {
    const auto found = endPoints_.find(serviceName);
    if (found != endPoints_.end()) return prefix + found->second;
  }
  switch (environment) {
    case Environment::Production:
      return prefix + productionHost;
    case Environment::Development:
      return prefix + developmentHost;
    case Environment::Test:
      return prefix + testHost;
    case Environment::Preproduction:
      break;
  }
  Logger::Warning("Unknown environment type, {}, returning empty host.", static_cast<int>(environment));
  return {};
}

std::string ConfigurationProvider::filesHost(bool withScheme) const {
  return select(*this, everywhere("files", "files", P), withScheme);
}
std::string ConfigurationProvider::usersHost(bool withScheme) const {
  return select(*this, hosts("users", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::externalUsersHost(bool withScheme) const {
  return select(*this, hosts("external-users", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::authHost(bool withScheme) const {
  return select(*this, hosts("auth", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::contentSystemHost(bool withScheme) const {
  return select(*this, hosts("content-system", S, T, P, P), withScheme);
}
std::string ConfigurationProvider::cdnHost(bool withScheme) const {
  const BuiltIn storage{"content-system-storage", T};
  const BuiltIn cdn{"cdn", P};
  return select(*this, {"cdn", {{storage, storage, cdn, cdn}}}, withScheme);
}
std::string ConfigurationProvider::zarnApiHost(bool withScheme) const {
  return select(*this, hosts("zarn-api", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::gameplayHost(bool withScheme) const {
  return select(*this, hosts("gameplay", T, T, P, P), withScheme);
}
std::string ConfigurationProvider::presenceHost(bool withScheme) const {
  return select(*this, hosts("presence", T, T, P, P), withScheme);
}
std::string ConfigurationProvider::problemReportsHost(bool withScheme) const {
  return select(*this, everywhere("problem-reports", "problem-reports", P), withScheme);
}
std::string ConfigurationProvider::notificationsHost(bool withScheme) const {
  return select(*this, hosts("notifications", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::overlayWebHost(bool withScheme) const {
  return select(*this, hosts("overlay", T, T, P, P), withScheme);
}
std::string ConfigurationProvider::zarnWwwHost(bool withScheme) const {
  return select(*this, hosts("www", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::embedHost(bool withScheme) const {
  return select(*this, hosts("embed", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::chatHost(bool withScheme) const {
  return select(*this, hosts("chat", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::apiStatusHost(bool withScheme) const {
  return select(*this, hosts("api-status", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::changelogHost(bool withScheme) const {
  return select(*this, everywhere("changelog", "api-status", P), withScheme);
}
std::string ConfigurationProvider::remoteConfigHost(bool withScheme) const {
  return select(*this, hosts("remote-config", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::externalAccountsHost(bool withScheme) const {
  return select(*this, hosts("external-accounts", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::loginHost(bool withScheme) const {
  return select(*this, hosts("login", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::gamesDbHost(bool withScheme) const {
  return select(*this, hosts("gamesdb", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::libraryHost(bool withScheme) const {
  return select(*this, hosts("tavrel-library", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::insightsCollectorHost(bool withScheme) const {
  return select(*this, hosts("insights-collector", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::zarnTavrelStoreApiHost(bool withScheme) const {
  const BuiltIn cluster{"z-t-s-api", Domain::StagingCluster};
  const BuiltIn api{"api", Domain::ProductApi};
  return select(*this, {"z-t-s-api", {{cluster, cluster, api, api}}}, withScheme);
}
std::string ConfigurationProvider::redeemHost(bool withScheme) const {
  return select(*this, hosts("redeem", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::landingPagesHost(bool withScheme) const {
  return select(*this, hosts("landing-pages", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::marketingSectionsHost(bool withScheme) const {
  const auto service =
      hosts("marketing-sections", Domain::InternalStaging, Domain::InternalStaging, Domain::InternalPreproduction, P);
  const auto environment = EnvironmentSettings::GetEnvironment();
  if (environment == Environment::Test || environment == Environment::Development) {
    return "http://" + select(*this, service, false);
  }
  return select(*this, service, withScheme);
}
std::string ConfigurationProvider::tavrelPromosHost(bool withScheme) const {
  return select(*this, hosts("tavrel-promos", S, S, Domain::InternalProduction, P), withScheme);
}
std::string ConfigurationProvider::recommendationsHost(bool withScheme) const {
  const BuiltIn cluster{"recommendations-api", Domain::StagingCluster};
  const BuiltIn internal{"recommendations-api", Domain::InternalProduction};
  const BuiltIn production{"recommendations-api", P};
  return select(*this, {"recommendations", {{cluster, cluster, internal, production}}}, withScheme);
}
std::string ConfigurationProvider::reviewsHost(bool withScheme) const {
  return select(*this, hosts("reviews", S, S, P, P), withScheme);
}
std::string ConfigurationProvider::catalogHost(bool withScheme) const {
  return select(*this, hosts("catalog", S, S, PP, P), withScheme);
}
std::string ConfigurationProvider::pricingHost(bool withScheme) const {
  return select(*this, hosts("pricing", S, S, P, P), withScheme);
}

void ConfigurationProvider::fillHosts(ConfigurationProvider& configuration) {
  const auto& c = configuration;
  configuration.hosts_ = {c.filesHost(false),
                          c.usersHost(false),
                          c.externalUsersHost(false),
                          c.authHost(false),
                          c.contentSystemHost(false),
                          c.cdnHost(false),
                          c.zarnApiHost(false),
                          c.gameplayHost(false),
                          c.presenceHost(false),
                          c.problemReportsHost(false),
                          c.notificationsHost(false),
                          c.overlayWebHost(false),
                          c.zarnWwwHost(false),
                          c.embedHost(false),
                          c.chatHost(false),
                          c.apiStatusHost(false),
                          c.changelogHost(false),
                          c.remoteConfigHost(false),
                          c.externalAccountsHost(false),
                          c.loginHost(false),
                          c.gamesDbHost(false),
                          c.libraryHost(false),
                          c.insightsCollectorHost(false),
                          c.zarnTavrelStoreApiHost(false),
                          c.redeemHost(false),
                          c.landingPagesHost(false),
                          c.marketingSectionsHost(false),
                          c.tavrelPromosHost(false),
                          c.recommendationsHost(false),
                          c.reviewsHost(false),
                          c.catalogHost(false)};
}

}  // namespace tavrel::preferences
