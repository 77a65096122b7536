#include "http/http_response.h"

#include "fundamentals/optional_formatter.h"

namespace tavrel::http {

bool HttpResponse::isStatusInRange(std::int32_t from, std::int32_t to) const {
  if (!statusCode) return false;
  const auto status = static_cast<std::int32_t>(*statusCode);
  return from <= status && status < to;
}

bool HttpResponse::isRedirection() const {
  return isStatusInRange(300, 400) && *statusCode != HttpStatusCode::NotModified;
}

bool HttpResponse::isModified() const { return statusCode != HttpStatusCode::NotModified; }

bool HttpResponse::isServerError() const { return statusCode && static_cast<std::int32_t>(*statusCode) >= 500; }

std::string HttpResponse::eTag() const { return headers.find("ETag").value_or(""); }

fundamentals::Optional<std::string> HttpResponse::retryAfter() const { return headers.find("Retry-After"); }

std::ostream& operator<<(std::ostream& stream, const HttpResponse& response) {
  return stream << fmt::format("{}", response);
}

}  // namespace tavrel::http

fmt::format_context::iterator fmt::formatter<tavrel::http::HttpResponse>::format(
    const tavrel::http::HttpResponse& response, format_context& context) const {
  return fmt::format_to(context.out(), "[HTTP RESPONSE][ID {}]\nResponse code: {} ({} bytes)\n{}\n", response.requestId,
                        response.statusCode, response.content.size(), response.headers);
}
