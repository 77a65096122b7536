#include "content_system/generic_multi_cdn_handler.h"

#include "content_system/server_problem_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals::multi_cdn {

using service_library::Logger;

GenericMultiCdnHandler::GenericMultiCdnHandler(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                               const fundamentals::PauseSignal& pause, std::uint8_t secureLinkAttempts,
                                               std::uint32_t defaultMaxFails)
    : sender_(sender),
      abort_(abort),
      secureLinkAttempts_(secureLinkAttempts),
      defaultMaxFails_(defaultMaxFails),
      fetcher_(sender, abort, pause) {}

QByteArray GenericMultiCdnHandler::makeRequest(http::HttpRequest& cdnListRequest,
                                               const http::HttpRequest& contentRequest,
                                               const std::string& description) {
  const auto reply = fetcher_.fetchNewSecureUrl(secureLinkAttempts_, cdnListRequest);
  if (!reply) throw ServerProblemError("Couldn't retrieve list of CDNs.");
  if (abort_) throw ServerProblemError("Fetching CDNs data failed, because process has been aborted");
  CdnList cdns;
  if (!parseMultiCdnResponse(*reply, cdns, defaultMaxFails_, false))
    throw ServerProblemError("Parsing multi-CDN response failed.");
  return makeRequest(contentRequest, std::move(cdns), description);
}

QByteArray GenericMultiCdnHandler::makeRequest(const http::HttpRequest& contentRequest, CdnList cdns,
                                               const std::string& description) {
  if (cdns.empty())
    throw ServerProblemError(fmt::format("No CDNs to select from for the request {:uo}", contentRequest));
  for (;;) {
    const auto cdn = chooseCdn(cdns);
    if (!cdn) throw ServerProblemError("CDN has not been chosen for request " + description);
    Logger::Debug("CDN '{}' chosen for the request '{}'", cdn->endpointName, description);
    auto request = contentRequest;
    const auto url = http::explodeUrl(cdn->urlFormat);
    request.endpoint = url.endpoint;
    request.path = url.path;
    request.query = url.query;
    request.authenticationMethod = http::HttpRequest::AuthenticationMethod::NoAuthentication;
    request.headers.headers.erase("Authorization");
    http::HttpResponse response;
    http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::SingleAttempt, abort_,
                                           fundamentals::stdChronoClock<std::chrono::steady_clock>);
    if (abort_) return {};
    if (response.statusCode && static_cast<std::int32_t>(*response.statusCode) == 200) return response.content;
    Logger::Error("Unable to get response for request url {:uo}. Response code {}.", request,
                  responseStatusText(response));
    if (counter_.increaseAndCheck(*cdn) && cdnRemoveFromList(cdn, cdns))
      Logger::Debug("CDN '{}' removed from the list", cdn->endpointName);
    if (cdns.empty()) throw ServerProblemError("No CDNs left to choose for the request " + description);
  }
}

}  // namespace tavrel::content_system::internals::multi_cdn
