#include "backend_apis/backend_request.h"

#include <fmt/format.h>

#include "http/http_constants.h"
#include "http/http_response.h"

namespace tavrel::backend_apis::internals {

http::HttpRequest serviceRequest(const std::string& host, http::HttpMethod method, http::HttpRequest::Priority priority,
                                 const std::string& path, std::int64_t timeout, bool useETagCache,
                                 http::HttpRequest::AuthenticationMethod authentication) {
  http::HttpRequest request(authentication, http::HttpRequest::Type::Normal, priority);
  request.method = method;
  request.version = http::HttpVersion::Http1_1;
  request.endpoint = http::httpsEndpoint(host);
  request.path = QString::fromStdString(path);
  request.timeout = timeout;
  request.useETagCache = useETagCache;
  return request;
}

void setJsonBody(http::HttpRequest& request, const std::string& body) {
  request.headers.replace(std::string(http::headers::contentJson.first),
                          std::string(http::headers::contentJson.second));
  request.content = QByteArray::fromStdString(body);
}

void acceptJson(http::HttpRequest& request) {
  request.headers.replace(std::string(http::headers::acceptJson.first), std::string(http::headers::acceptJson.second));
}

void addPageToken(http::HttpRequest& request, const fundamentals::Optional<std::string>& pageToken) {
  if (pageToken) request.query.parameters.emplace("page_token", *pageToken);
}

std::string percentEncoded(const std::string& text) {
  std::string encoded;
  for (const unsigned char byte : text) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved)
      encoded += static_cast<char>(byte);
    else
      encoded += fmt::format("%{:02X}", byte);
  }
  return encoded;
}

std::string bodyText(const http::HttpResponse& response) {
  return std::string(response.content.constData(), static_cast<std::size_t>(response.content.size()));
}

bool hasStatus(const http::HttpResponse& response, int status) {
  return response.statusCode && static_cast<int>(*response.statusCode) == status;
}

}  // namespace tavrel::backend_apis::internals
