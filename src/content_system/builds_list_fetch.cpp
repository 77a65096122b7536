#include "content_system/builds_list_fetch.h"

#include <chrono>

#include <fmt/format.h>

#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/service_endpoint.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

using content_system_base::ManifestParsingError;
using service_library::Logger;

namespace {

Build parsedBuild(const json::Object& item) {
  Build build;
  build.buildId = std::stoull(item.get<std::string, ManifestParsingError>("build_id", "Build object"));
  build.generation = item.get<std::uint8_t, ManifestParsingError>("generation", "Build object");
  build.branch = item.get<fundamentals::Optional<std::string>>("branch", "Build object");
  build.versionName = item.get<fundamentals::Optional<std::string>>("version_name", "Build object").value_or("");
  build.isPublic = item.get<fundamentals::Optional<bool>>("public", "Build object").value_or(true);
  build.tags = item.get<fundamentals::Optional<std::vector<std::string>>>("tags", "Build object")
                   .value_or(std::vector<std::string>{});
  if (const auto urls = item.get<fundamentals::Optional<json::Array<json::Object>>>("urls", "Build object")) {
    for (const auto& url : urls->values())
      build.manifestUrls.push_back(url.get<std::string>("url_format", "Build URL"));
  }
  return build;
}

BuildsList parsedBuildsList(const fundamentals::ProductId& productId, const std::string& body) {
  try {
    const auto document = json::Object::parse(body);
    std::vector<Build> builds;
    for (const auto& item : document->get<json::Array<json::Object>>("items", "Builds list").values()) {
      builds.push_back(parsedBuild(item));
    }
    return BuildsList(productId, std::move(builds),
                      document->get<fundamentals::Optional<bool>>("has_private_branches").value_or(false),
                      document->stringify());
  } catch (const ManifestParsingError&) {
    throw;
  } catch (const std::exception& cause) {
    throw ManifestParsingError("Failed to read the builds list of product " + productId.str() + ".", cause);
  }
}

}  // namespace

fundamentals::Optional<BuildsList> fetchProductBuildsList(http::AuthenticatedRequestSender& sender,
                                                          const fundamentals::AbortSignal& abort,
                                                          const fundamentals::ProductId& productId,
                                                          const fundamentals::Optional<std::string>& branchPassword,
                                                          bool& unknownManifest) {
  http::HttpRequest request(sender.isSignedIn() ? http::HttpRequest::AuthenticationMethod::AuthorizationHeader
                                                : http::HttpRequest::AuthenticationMethod::NoAuthentication,
                            http::HttpRequest::Type::Normal, http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  request.path = QString::fromStdString(
      fmt::format("products/{}/os/{}/builds", productId.str(), fundamentals::constants::operatingSystemType));
  request.query.parameters.emplace("generation", "2");
  request.query.parameters.emplace("_version", "2");
  if (branchPassword) request.query.parameters.emplace("password", *branchPassword);
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abort,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort) return fundamentals::nullopt;
  const auto status = response.statusCode ? static_cast<std::int32_t>(*response.statusCode) : 0;
  unknownManifest = status == 404;
  if (status != 200) {
    // The masked form: a branch password in the query stays out of the log.
    Logger::Warning("Fetching the builds list failed for url {:uo}, response code: {}", request, status);
    return fundamentals::nullopt;
  }
  return parsedBuildsList(productId, response.content.toStdString());
}

}  // namespace tavrel::content_system
