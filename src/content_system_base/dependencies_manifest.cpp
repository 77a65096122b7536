#include "content_system_base/dependencies_manifest.h"

#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"

namespace tavrel::content_system_base {

http::HttpRequest createDependenciesMainManifestRequest(std::uint8_t generation, bool lastNotPublished) {
  http::HttpRequest request(http::HttpRequest::AuthenticationMethod::NoAuthentication, http::HttpRequest::Type::Normal,
                            http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().contentSystemHost(false));
  if (generation == 1) {
    request.path = "redists/repository";
    return request;
  }
  request.path = "dependencies/repository";
  request.query.parameters.emplace("_version", "2");
  request.query.parameters.emplace("generation", std::to_string(generation));
  if (lastNotPublished) request.query.parameters.emplace("last_not_published", "");
  return request;
}

std::string downloadSingleRepositoryFromHttpRequest(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                                    const fundamentals::PauseSignal& pause,
                                                    http::HttpRequest& request) {
  http::HttpResponse response;
  http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::FiveAttempts, abort, pause,
                                         fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (abort) return {};
  if (!response.statusCode || static_cast<std::int32_t>(*response.statusCode) != 200) {
    throw ConnectionProblemError(
        "Fetching the dependencies repository failed with response code " +
        (response.statusCode ? std::to_string(static_cast<std::int32_t>(*response.statusCode)) : std::string("none")));
  }
  return response.content.toStdString();
}

}  // namespace tavrel::content_system_base
