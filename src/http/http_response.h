#pragma once
// What a response listener receives: status, headers and body of one answer.
//
//   void onResponse(const HttpRequest& request, const HttpResponse& response) override {
//     if (response.isSuccess()) parse(response.content);
//     else if (response.isClientError()) ...
//   }
//
// Without a status (the request failed before an answer came) every status test is false and
// `isModified` is true.

#include <cstdint>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "http/http_message.h"
#include "http/http_status_code.h"

namespace tavrel::http {

class HttpResponse : public HttpMessage {
public:
  fundamentals::Optional<HttpStatusCode> statusCode;
  std::uint64_t requestId = 0;

  // 200 to 299.
  bool isSuccess() const { return isStatusInRange(200, 300); }
  // from <= status < to.
  bool isStatusInRange(std::int32_t from, std::int32_t to) const;
  // 300 to 399 but not 304.
  bool isRedirection() const;
  // False only for 304.
  bool isModified() const;
  bool isClientError() const { return isStatusInRange(400, 500); }
  bool isServerError() const;
  // The "ETag" header, or empty text.
  std::string eTag() const;
  fundamentals::Optional<std::string> retryAfter() const;
};

std::ostream& operator<<(std::ostream& stream, const HttpResponse& response);

}  // namespace tavrel::http

// The full dump for logs, credentials masked.
template <>
struct fmt::formatter<tavrel::http::HttpResponse> : fmt::formatter<std::string_view> {
  format_context::iterator format(const tavrel::http::HttpResponse& response, format_context& context) const;
};
