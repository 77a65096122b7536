#include "website_data/product_configuration_retrieval.h"

#include <chrono>

#include "backend_apis/remote_config_api.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/platform.h"
#include "json/object.h"
#include "preferences/config_preferences.h"
#include "preferences/configuration_provider.h"
#include "product_management/product_configuration.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::website_data {

using error_handling::shortErrorMessage;
using fundamentals::Optional;
using fundamentals::ProductId;
using product_management::InstallationConfiguration;
using product_management::ProductConfiguration;
using service_library::Logger;

namespace {

ProductConfiguration::CreationTime configurationNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Optional<ProductConfiguration> localOverride(const ProductId& productId) {
  try {
    const auto override = preferences::config_preferences::overrideProductConfiguration(productId);
    if (!override.platformConfiguration) return fundamentals::nullopt;
    const auto platformObject = json::Object::fromPoco(*override.platformConfiguration);
    Optional<InstallationConfiguration> installation;
    if (override.installation) installation = InstallationConfiguration::fromJson(productId, *override.installation);
    ProductConfiguration configuration(productId, platformObject, std::move(installation), configurationNow());
    Logger::Info("Using local override of product configuration for '{}'.", productId);
    return configuration;
  } catch (const std::exception& error) {
    Logger::Warning("Invalid local override of product configuration for '{}': {}.", productId,
                    shortErrorMessage(error));
  }
  return fundamentals::nullopt;
}

bool isFresh(const ProductConfiguration& configuration) {
  const std::chrono::minutes interval{preferences::ConfigurationProvider::instance().productConfigurationInterval(
      preferences::ConfigurationProvider::TimeIntervalResolution::Minutes)};
  return configurationNow() - configuration.createdAt() < interval;
}

const char* presence(bool present) { return present ? "present" : "missing"; }

}  // namespace

ProductConfigurationRetrieval::ProductConfigurationRetrieval(http::AuthenticatedRequestSender& sender,
                                                             const fundamentals::AbortSignal& abortSignal)
    : sender_(sender), abortSignal_(abortSignal) {}

ProductConfiguration ProductConfigurationRetrieval::retrieve(sql_fundamentals::DatabaseSession& session,
                                                             const ProductId& productId, const std::string& clientId) {
  if (auto configuration = localOverride(productId)) return std::move(*configuration);
  Optional<ProductConfiguration> stored;
  try {
    ProductConfiguration row(productId);
    if (sql_fundamentals::hasEntry(session, row)) {
      session >> row;
      stored = std::move(row);
    } else {
      Logger::Info("No product configuration for '{}' was found in database.", productId);
    }
  } catch (const std::exception& error) {
    Logger::Error("Cannot deserialize/parse product configuration for '{}': {}", productId, shortErrorMessage(error));
  }
  if (!stored) return fetchAndSerialize(session, productId, clientId);
  if (isFresh(*stored)) {
    Logger::Info("Retrieved valid product configuration for '{}' from database.", productId);
    return std::move(*stored);
  }
  Logger::Info("Expired product configuration for '{}' found in database.", productId);
  try {
    return fetchAndSerialize(session, productId, clientId);
  } catch (const std::exception& error) {
    Logger::Warning("Fetching product configuration for '{}' failed. Expired version will be used. Error: {}",
                    productId, shortErrorMessage(error));
  }
  return std::move(*stored);
}

ProductConfiguration ProductConfigurationRetrieval::fetchAndSerialize(sql_fundamentals::DatabaseSession& session,
                                                                      const ProductId& productId,
                                                                      const std::string& clientId) {
  auto configuration = backend_apis::RemoteConfigApi(abortSignal_, sender_)
                           .fetchConfiguration(productId, clientId, fundamentals::platform::operatingSystem());
  if (abortSignal_) return configuration;
  Logger::Info(
      "Serializing product configuration (cloud saves configuration is {}, overlay configuration is {}) for '{}'.",
      presence(configuration.cloudSaves().has_value()), presence(configuration.overlay().has_value()), productId);
  try {
    session << configuration;
  } catch (const std::exception& error) {
    Logger::Error("Cannot serialize product configuration for '{}'. Error: {}", productId, shortErrorMessage(error));
  }
  return configuration;
}

}  // namespace tavrel::website_data
