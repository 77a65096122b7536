#pragma once
// What the backend wrappers share to build and read requests: the common shape of a request to
// one of the store's services, a JSON body, and an answer's body as text.
//
//   auto request = internals::serviceRequest(configuration.gameplayHost(false), HttpMethod::Post,
//                                            HttpRequest::Priority::High, "games/42/users/7/sessions", 10);
//   internals::setJsonBody(request, body.stringify());   // also "Content-Type: application/json"

#include <cstdint>
#include <string>

#include "http/http_request.h"

namespace tavrel::http {
class HttpResponse;
}  // namespace tavrel::http

namespace tavrel::backend_apis::internals {

// https, port 443 (or the port of an overridden host), HTTP/1.1, type Normal.
http::HttpRequest serviceRequest(const std::string& host, http::HttpMethod method, http::HttpRequest::Priority priority,
                                 const std::string& path, std::int64_t timeout, bool useETagCache = false,
                                 http::HttpRequest::AuthenticationMethod authentication =
                                     http::HttpRequest::AuthenticationMethod::AuthorizationHeader);

void setJsonBody(http::HttpRequest& request, const std::string& body);
void acceptJson(http::HttpRequest& request);
void addPageToken(http::HttpRequest& request, const fundamentals::Optional<std::string>& pageToken);

// UTF-8 bytes percent-encoded: RFC 3986 unreserved characters stay, every other byte becomes
// "%" and two upper-case hexadecimal digits. Makes outside text safe as one path segment or value.
std::string percentEncoded(const std::string& text);

std::string bodyText(const http::HttpResponse& response);
bool hasStatus(const http::HttpResponse& response, int status);

}  // namespace tavrel::backend_apis::internals
