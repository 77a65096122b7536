#pragma once
// A URL split into the parts a request is made of: endpoint, path (without its leading slash) and
// query parameters.
//
//   const auto url = explodeUrl("https://api.example.com/users/7?fields=name");
//   request.endpoint = url.endpoint;   // https, api.example.com, 443
//   request.path = url.path;           // "users/7"
//   request.query = url.query;

#include <ostream>
#include <string>

#include <fmt/format.h>
#include <QString>

#include "http/http_message.h"
#include "http/service_endpoint.h"

class QUrl;

namespace tavrel::http {

struct ExplodedUrl {
  ServiceEndpoint endpoint;
  QString path;
  QueryParameters query;

  friend bool operator==(const ExplodedUrl&, const ExplodedUrl&) = default;
};

// Throws `UriError` for an invalid URL, an unknown scheme, or a missing host (except for file URLs).
ExplodedUrl explodeUrl(const std::string& url);
ExplodedUrl explodeUrl(const QUrl& url);

std::ostream& operator<<(std::ostream& stream, const ExplodedUrl& url);

}  // namespace tavrel::http

// "{endpoint}/{path}{query}"; with "o" sensitive query values are masked.
template <>
struct fmt::formatter<tavrel::http::ExplodedUrl> {
  tavrel::http::internals::OptionLetters options{"o"};
  constexpr auto parse(format_parse_context& context) { return options.parse(context); }
  format_context::iterator format(const tavrel::http::ExplodedUrl& url, format_context& context) const;
};
