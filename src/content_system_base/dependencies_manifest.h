#pragma once
// The repository manifest of store-supplied dependencies, fetched from the content system.
//
//   auto request = createDependenciesMainManifestRequest(1, false);
//   std::string manifest = downloadSingleRepositoryFromHttpRequest(sender, abort, pause, request);

#include <cstdint>
#include <string>

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class HttpRequest;
class RequestSender;
}  // namespace tavrel::http

namespace tavrel::content_system_base {

// The GET of the redistributables repository manifest ("redists/repository" for generation 1,
// "dependencies/repository" with "_version" 2 and the generation otherwise) on the content
// system host; `lastNotPublished` also asks for dependencies not yet published.
http::HttpRequest createDependenciesMainManifestRequest(std::uint8_t generation, bool lastNotPublished);

// The body of a 200 answer; empty when aborted. Other answers throw `ConnectionProblemError`
// naming the response code.
std::string downloadSingleRepositoryFromHttpRequest(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                                    const fundamentals::PauseSignal& pause, http::HttpRequest& request);

}  // namespace tavrel::content_system_base
