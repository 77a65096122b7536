#include "preferences/configuration_provider.h"

#include "fundamentals/constants.h"
#include "json/object.h"
#include "preferences/environment_preferences.h"
#include "service_library/environment_settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using tavrel::test_support::LogCapture;
using ::testing::HasSubstr;

namespace {

// The deployment's domains, one distinct name each.
const std::vector<std::pair<const char*, const char*>> domains{
    {"TAVREL_DOMAIN_PRODUCTION", "prod.example"},
    {"TAVREL_DOMAIN_STAGING", "staging.example"},
    {"TAVREL_DOMAIN_PREPRODUCTION", "preprod.example"},
    {"TAVREL_DOMAIN_TEST", "tst.example"},
    {"TAVREL_DOMAIN_STAGING_CLUSTER", "cluster.example"},
    {"TAVREL_DOMAIN_INTERNAL_STAGING", "istaging.example"},
    {"TAVREL_DOMAIN_INTERNAL_PREPRODUCTION", "ipreprod.example"},
    {"TAVREL_DOMAIN_INTERNAL_PRODUCTION", "iprod.example"},
    {"TAVREL_DOMAIN_PRODUCT_API", "productapi.example"},
};

const std::string remoteDocument =
    R"({"end_points": {"users": "users.remote.example", "auth": "auth.remote.example",
                       "marketing-sections": "ms.remote.example"}})";

class ServiceHostsTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const auto& [variable, value] : domains) setenv(variable, value, 1);
  }
  void TearDown() override {
    for (const auto& [variable, value] : domains) unsetenv(variable);
    fs::remove(constants::environmentFilePath());
    resetEnvironment();
    ConfigurationProvider::initialize(std::nullopt, EndpointOverrides::Ignore);
  }

  static void resetEnvironment() {
    service_library::internals::resetEnvironmentSettings();
    environment_preferences::internals::resetEnvironmentPreferences();
  }

  // "environment.json" with the environment type and, optionally, endpoint overrides.
  static void useEnvironment(const std::string& type, const std::string& endpoints = "{}") {
    test_support::writeTextFile(constants::environmentFilePath(),
                                R"({"environmentType": ")" + type + R"(", "endpoints": )" + endpoints + "}");
    resetEnvironment();
  }
};

struct HostCase {
  std::string name;
  std::string environment;
  std::string overrides;  // the "endpoints" object of "environment.json"
  bool document;          // whether `remoteDocument` was applied
  std::string (ConfigurationProvider::*accessor)(bool) const;
  std::string expected;  // without the scheme
};

void PrintTo(const HostCase& test, std::ostream* out) { *out << test.name; }

class HostSelectionTest : public ServiceHostsTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostSelectionTest, ChoosesOverrideThenRemoteThenBuiltIn) {
  const auto& test = GetParam();
  useEnvironment(test.environment, test.overrides);
  if (test.document) ConfigurationProvider::initialize(json::Object::parse(remoteDocument), EndpointOverrides::Apply);
  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_EQ((configuration.*test.accessor)(false), test.expected);
  EXPECT_EQ((configuration.*test.accessor)(true), "https://" + test.expected);
}

const std::string usersOverride = R"({"users": "localhost:8443"})";
using CP = ConfigurationProvider;

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostSelectionTest,
    ::testing::Values(
        // Built-in hosts per environment.
        HostCase{"UsersProduction", "production", "{}", false, &CP::usersHost, "users.prod.example"},
        HostCase{"UsersPreproduction", "preproduction", "{}", false, &CP::usersHost, "users.prod.example"},
        HostCase{"UsersDevelopment", "development", "{}", false, &CP::usersHost, "users.staging.example"},
        HostCase{"UsersTest", "test", "{}", false, &CP::usersHost, "users.staging.example"},
        HostCase{"AuthPreproduction", "preproduction", "{}", false, &CP::authHost, "auth.preprod.example"},
        HostCase{"ContentSystemTest", "test", "{}", false, &CP::contentSystemHost, "content-system.staging.example"},
        HostCase{"ContentSystemDevelopment", "development", "{}", false, &CP::contentSystemHost,
                 "content-system.tst.example"},
        HostCase{"CdnTest", "test", "{}", false, &CP::cdnHost, "content-system-storage.tst.example"},
        HostCase{"CdnDevelopment", "development", "{}", false, &CP::cdnHost, "content-system-storage.tst.example"},
        HostCase{"CdnProduction", "production", "{}", false, &CP::cdnHost, "cdn.prod.example"},
        HostCase{"FilesTest", "test", "{}", false, &CP::filesHost, "files.prod.example"},
        HostCase{"ChangelogTest", "test", "{}", false, &CP::changelogHost, "api-status.prod.example"},
        HostCase{"StoreApiTest", "test", "{}", false, &CP::zarnTavrelStoreApiHost, "z-t-s-api.cluster.example"},
        HostCase{"StoreApiPreproduction", "preproduction", "{}", false, &CP::zarnTavrelStoreApiHost,
                 "api.productapi.example"},
        HostCase{"RecommendationsPreproduction", "preproduction", "{}", false, &CP::recommendationsHost,
                 "recommendations-api.iprod.example"},
        HostCase{"PromosPreproduction", "preproduction", "{}", false, &CP::tavrelPromosHost,
                 "tavrel-promos.iprod.example"},
        HostCase{"MarketingProduction", "production", "{}", false, &CP::marketingSectionsHost,
                 "marketing-sections.prod.example"},
        HostCase{"MarketingPreproduction", "preproduction", "{}", false, &CP::marketingSectionsHost,
                 "marketing-sections.ipreprod.example"},
        // Remote end points, except in preproduction.
        HostCase{"RemoteAuthProduction", "production", "{}", true, &CP::authHost, "auth.remote.example"},
        HostCase{"RemoteAuthPreproduction", "preproduction", "{}", true, &CP::authHost, "auth.preprod.example"},
        HostCase{"RemoteUsersTest", "test", "{}", true, &CP::usersHost, "users.remote.example"},
        HostCase{"RemoteOtherService", "production", "{}", true, &CP::chatHost, "chat.prod.example"},
        // Overrides, once a document was applied, in every environment.
        HostCase{"OverrideProduction", "production", usersOverride, true, &CP::usersHost, "localhost:8443"},
        HostCase{"OverridePreproduction", "preproduction", usersOverride, true, &CP::usersHost, "localhost:8443"},
        HostCase{"OverrideTest", "test", usersOverride, true, &CP::usersHost, "localhost:8443"},
        HostCase{"OverrideIgnoredBeforeADocument", "test", usersOverride, false, &CP::usersHost,
                 "users.staging.example"},
        HostCase{"OverrideOfOtherService", "production", usersOverride, true, &CP::authHost, "auth.remote.example"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ServiceHostsTest, MarketingSectionsUsePlainHttpInTestAndDevelopment) {
  for (const std::string environment : {"test", "development"}) {
    useEnvironment(environment);
    const auto& configuration = ConfigurationProvider::instance();
    EXPECT_EQ(configuration.marketingSectionsHost(false), "http://marketing-sections.istaging.example");
    EXPECT_EQ(configuration.marketingSectionsHost(true), "http://marketing-sections.istaging.example");
  }
  useEnvironment("development", R"({"marketing-sections": "localhost:1"})");
  ConfigurationProvider::initialize(json::Object::parse("{}"), EndpointOverrides::Apply);
  EXPECT_EQ(ConfigurationProvider::instance().marketingSectionsHost(true), "http://localhost:1");
}

TEST_F(ServiceHostsTest, AFailedDocumentStopsHonouringOverrides) {
  useEnvironment("test", usersOverride);
  ConfigurationProvider::initialize(json::Object::parse(R"({"downloadParallelization": 70000})"),
                                    EndpointOverrides::Apply);
  EXPECT_EQ(ConfigurationProvider::instance().usersHost(false), "users.staging.example");
}

TEST_F(ServiceHostsTest, AnEmptyOverrideGivesTheSchemeAlone) {
  useEnvironment("production", R"({"users": ""})");
  ConfigurationProvider::initialize(json::Object::parse("{}"), EndpointOverrides::Apply);
  EXPECT_EQ(ConfigurationProvider::instance().usersHost(true), "https://");
  EXPECT_EQ(ConfigurationProvider::instance().usersHost(false), "");
}

TEST_F(ServiceHostsTest, TheHostSetHoldsEachDistinctHostOnceWithoutPricing) {
  useEnvironment("production");
  ConfigurationProvider::initialize(json::Object::parse(remoteDocument), EndpointOverrides::Apply);
  const auto& configuration = ConfigurationProvider::instance();
  const auto hosts = configuration.allHosts();
  EXPECT_LE(hosts.size(), 31u);
  EXPECT_EQ(hosts.count("api-status.prod.example"), 1u);  // the status and changelog services share it
  EXPECT_EQ(hosts.count("users.remote.example"), 1u);
  EXPECT_EQ(hosts.count("pricing.prod.example"), 0u);
  EXPECT_EQ(configuration.pricingHost(false), "pricing.prod.example");
  EXPECT_EQ(hosts.count(configuration.recommendationsHost(false)), 1u);
}

TEST_F(ServiceHostsTest, UnconfiguredDomainsNeverResolve) {
  for (const auto& [variable, value] : domains) unsetenv(variable);
  useEnvironment("production");
  EXPECT_EQ(ConfigurationProvider::instance().authHost(false), "auth.zarn.invalid");
}

}  // namespace
