#pragma once
// Where a request goes: scheme, host and port of a service.
//
//   ServiceEndpoint endpoint{Scheme::https, "api.example.com", 443};
//   fmt::format("{}", endpoint);               // "https://api.example.com" (default port left out)
//   defaultPort(Scheme::wss);                  // 443

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::http {

enum class Scheme : std::int32_t { file = 0, http = 1, https = 2, ws = 3, wss = 4, about = 5 };

// Compares the lower-cased text with the scheme names; anything else throws `UriError`.
Scheme toScheme(std::string_view text);
// 80 for http and ws, 443 for https and wss; `UriError` for the others.
std::uint16_t defaultPort(Scheme scheme);

struct ServiceEndpoint {
  Scheme scheme = Scheme::http;
  std::string host;
  fundamentals::Optional<std::uint16_t> port = 80;

  friend bool operator==(const ServiceEndpoint&, const ServiceEndpoint&) = default;
  // By scheme, host, then port, an endpoint with a port before one without; for map keys.
  friend bool operator<(const ServiceEndpoint& left, const ServiceEndpoint& right);
};

std::ostream& operator<<(std::ostream& stream, const ServiceEndpoint& endpoint);

// The https endpoint of a service host as the settings give it: port 443, or the port of a
// host written "name:port" (an endpoint override of a local deployment).
ServiceEndpoint httpsEndpoint(const std::string& host);

}  // namespace tavrel::http

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::Scheme> {
  static std::string toValueName(const http::Scheme& value);
};

// "{scheme}://{host}", with ":{port}" when the port is not the scheme's default.
template <>
struct fmt::formatter<tavrel::http::ServiceEndpoint> : fmt::formatter<std::string_view> {
  format_context::iterator format(const tavrel::http::ServiceEndpoint& endpoint, format_context& context) const;
};
