#include "backend_apis/remote_config_api.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "client_base/client_identity.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "problem_reporter/problem_reporter.h"
#include "product_management/product_configuration.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using fundamentals::Optional;
using json::Object;
using service_library::Logger;

namespace {

constexpr const char* contentKey = "content";
constexpr const char* experimentToken = "Experiment";

void parseSchedulingDelays(const Object& content, communication::ClientRemoteConfiguration& configuration) {
  const auto autoUpdates = content.get<Optional<Object>>("autoUpdates", contentKey);
  if (!autoUpdates) return;
  const auto delays = autoUpdates->get<Optional<json::Array<Object>>>("schedulingDelays", "autoUpdates");
  if (!delays) return;
  for (std::size_t index = 0; index < delays->size(); ++index) {
    const auto rule = delays->at(index);
    configuration.schedulingDelays.try_emplace(
        std::chrono::hours(rule.get<std::int64_t>("hoursSinceLastPlayed", "Object")),
        std::chrono::hours(rule.get<std::int64_t>("delayByHours", "Object")));
  }
}

void parseExperiments(const Object& content, std::vector<experiments::Experiment>& result) {
  const auto experimentList = content.get<Optional<json::Array<Object>>>("experiments", contentKey);
  if (!experimentList) return;
  for (std::size_t index = 0; index < experimentList->size(); ++index) {
    const auto element = experimentList->at(index);
    try {
      result.emplace_back(experiments::ExperimentId(element.get<std::string>("id", experimentToken)),
                          element.get<std::uint64_t>("variantCount", experimentToken),
                          element.get<Optional<std::uint64_t>>("finalVariant", experimentToken));
    } catch (const std::exception& error) {
      Logger::Error("Failed to parse experiment '{}': {}", element.stringify(), error.what());
    }
  }
}

void parseDisabledCommands(const Object& content, std::set<std::string>& commands) {
  try {
    const auto names = content.get<Optional<json::Array<std::string>>>("disabledProtocolCommands", contentKey);
    if (!names) return;
    for (std::size_t index = 0; index < names->size(); ++index) {
      // A number would convert to text: only texts are command names.
      const auto value = names->underlying().get(static_cast<unsigned>(index));
      if (!value.isString())
        throw json::JsonError(json::internals::cannotConvertMessage(std::to_string(index), "Array", "string", value));
      commands.insert(names->at(index));
    }
  } catch (const std::exception& error) {
    commands.clear();
    Logger::Error("Failed to parse disabledProtocolCommands: {}", error.what());
  }
}

}  // namespace

RemoteConfigApi::RemoteConfigApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal) {}

Optional<communication::ClientRemoteConfiguration> RemoteConfigApi::fetchClientRemoteConfig() {
  auto request = http_request::createRemoteConfigRequest(fundamentals::nullopt);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!internals::hasStatus(response, 200) || response.content.isEmpty()) {
    Logger::Debug("No remote config available (URL: {:uo}).", request);
    return fundamentals::nullopt;
  }
  Optional<Object> document;
  try {
    document = Object::fromBytes(response.content);
  } catch (const std::exception&) {}
  if (!document) {
    Logger::Error("Error when parsing client remote config.");
    return fundamentals::nullopt;
  }
  communication::ClientRemoteConfiguration configuration;
  configuration.json = internals::bodyText(response);
  try {
    const auto content = document->get<Object>(contentKey, contentKey);
    parseSchedulingDelays(content, configuration);
    parseExperiments(content, configuration.experiments);
    parseDisabledCommands(content, configuration.disabledProtocolCommands);
  } catch (const std::exception& error) {
    Logger::Error("Error in client remote config: {}", error_handling::shortErrorMessage(error));
    return fundamentals::nullopt;
  }
  return configuration;
}

namespace http_request {

http::HttpRequest createRemoteConfigRequest(const Optional<std::string>& clientId) {
  auto request =
      internals::serviceRequest(preferences::ConfigurationProvider::instance().remoteConfigHost(false),
                                http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                                "components/tavrel_client" + (clientId ? "/clients/" + *clientId : std::string()), 20,
                                false, http::HttpRequest::AuthenticationMethod::NoAuthentication);
  request.query.parameters.emplace("component_version",
                                   internals::componentVersion(fmt::format("{}", client_base::tavrelVersion())));
  return request;
}

}  // namespace http_request

namespace internals {

std::string componentVersion(const std::string& version) {
  const auto lastDot = version.rfind('.');
  return lastDot == std::string::npos ? version : version.substr(0, lastDot);
}

}  // namespace internals

}  // namespace tavrel::backend_apis

namespace tavrel::backend_apis {

using product_management::InstallationConfiguration;
using product_management::ProductConfiguration;

namespace {

using ProductConfigurations = std::pair<ProductConfiguration, ProductConfiguration>;

ProductConfiguration::CreationTime productConfigurationNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string documentText(const Object& document) { return document.stringify(); }

}  // namespace

ProductConfigurations RemoteConfigApi::fetchConfiguration(const fundamentals::ProductId& productId,
                                                          const std::string& clientId) {
  if (abortSignal) {
    Logger::Info("Fetching product configuration for '{}' was aborted. Returning empty.", productId);
    return {ProductConfiguration(productId), ProductConfiguration(productId)};
  }
  Logger::Info("Fetching product configuration for '{}'.", productId);
  if (clientId.empty())
    throw std::logic_error(fmt::format("Empty client ID for product {} while fetching remote config", productId));
  auto request = http_request::createRemoteConfigRequest(clientId);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
  const auto url = fmt::format("{:uo}", request);
  if (!response.statusCode)
    throw error_handling::TracedError(
        fmt::format("Unable to fetch remote product configuration for '{}' (URL: {}). Response has no status code.",
                    productId, url));
  const auto status = static_cast<std::int64_t>(*response.statusCode);
  if (status == 404) {
    Logger::Debug("No remote product configuration for '{}' (URL: {}).", productId, url);
    return {ProductConfiguration(productId), ProductConfiguration(productId)};
  }
  if (status != 200) {
    reporter.fetchingProductConfigurationFailed(productId.str(), url, static_cast<int>(status), "Fetching failed");
    throw error_handling::TracedError(
        fmt::format("Unable to fetch remote product configuration for '{}' (URL: {}). Response code '{}'.", productId,
                    url, *response.statusCode));
  }
  Logger::Debug("Fetched product configuration for product '{}'.", productId);
  const auto body = internals::bodyText(response);
  if (body.empty()) {
    reporter.fetchingProductConfigurationFailed(productId.str(), url, 200, "Fetched config is empty");
    throw std::logic_error(fmt::format("Remote product configuration for '{}' is empty!", productId));
  }
  Optional<Object> document;
  try {
    document = Object::parse(body);
  } catch (const std::exception&) {}
  if (!document) {
    reporter.parsingProductConfigurationFailed(productId.str(), body);
    throw error_handling::TracedError(
        fmt::format("Failed to deserialize remote config for product '{}'. Content: '{}'", productId, body));
  }
  Logger::Debug("Parsed remote product configuration JSON for product '{}'.", productId);
  const auto content = document->get<Optional<Object>>(contentKey, "Remote config");
  if (!content)
    throw std::logic_error(
        fmt::format("Remote config for product '{}' is missing '{}' object. Fetched configuration: '{}'.", productId,
                    contentKey, documentText(*document)));
  const auto windows = content->get<Optional<Object>>("Windows", "Object");
  const auto macOs = content->get<Optional<Object>>("MacOS", "Object");
  std::string missing;
  if (!windows) missing = "Windows";
  if (!macOs) missing += std::string(missing.empty() ? "" : ", ") + "MacOS";
  if (!missing.empty())
    throw std::logic_error(fmt::format(
        "Remote product configuration for '{}' is missing configurations for the following platforms: {}. Fetched "
        "configuration: '{}'.",
        productId, missing, documentText(*document)));
  Optional<InstallationConfiguration> installation;
  if (const auto installationObject = content->get<Optional<Object>>("installation", "Object"))
    installation = InstallationConfiguration::fromJson(productId, *installationObject);
  ProductConfiguration windowsConfiguration(productId, *windows, installation, productConfigurationNow());
  ProductConfiguration macOsConfiguration(productId, *macOs, std::move(installation), productConfigurationNow());
  return {std::move(windowsConfiguration), std::move(macOsConfiguration)};
}

ProductConfiguration RemoteConfigApi::fetchConfiguration(const fundamentals::ProductId& productId,
                                                         const std::string& clientId,
                                                         fundamentals::platform::OperatingSystem system) {
  const auto& known = fundamentals::platform::supportedOperatingSystems();
  if (std::find(known.begin(), known.end(), system) == known.end())
    throw std::logic_error(fmt::format("Unknown operating system value: {}", static_cast<std::int32_t>(system)));
  if (fundamentals::platform::isWindows(system)) return fetchConfiguration(productId, clientId).first;
  if (fundamentals::platform::isMacOs(system)) return fetchConfiguration(productId, clientId).second;
  throw std::logic_error(fmt::format("Unknown operating system value: {}", static_cast<std::int32_t>(system)));
}

}  // namespace tavrel::backend_apis
