#include "http/service_endpoint.h"

#include <array>
#include <tuple>

#include "fundamentals/string_algorithms.h"
#include "http/http_errors.h"

namespace tavrel::http {
namespace {

constexpr std::array<std::string_view, 6> schemeNames = {"file", "http", "https", "ws", "wss", "about"};

}  // namespace

Scheme toScheme(std::string_view text) {
  const auto scheme =
      fundamentals::enum_traits::findInSequence<Scheme>(schemeNames, fundamentals::string_algorithms::toLower(text));
  if (!scheme) throw UriError(std::string(text), "Failed to determine the correct service endpoint scheme.");
  return *scheme;
}

std::uint16_t defaultPort(Scheme scheme) {
  switch (scheme) {
    case Scheme::http:
    case Scheme::ws:
      return 80;
    case Scheme::https:
    case Scheme::wss:
      return 443;
    case Scheme::file:
    case Scheme::about:
      throw UriError(fmt::format("{}", scheme), "The scheme does not support various ports.");
  }
  throw UriError(std::to_string(static_cast<std::int32_t>(scheme)), "Unknown default port for scheme.");
}

bool operator<(const ServiceEndpoint& left, const ServiceEndpoint& right) {
  // An endpoint with a port orders first: the flag is negated.
  return std::make_tuple(left.scheme, std::string_view(left.host), !left.port.has_value(), left.port.value_or(0)) <
         std::make_tuple(right.scheme, std::string_view(right.host), !right.port.has_value(), right.port.value_or(0));
}

std::ostream& operator<<(std::ostream& stream, const ServiceEndpoint& endpoint) {
  return stream << fmt::format("{}", endpoint);
}

ServiceEndpoint httpsEndpoint(const std::string& host) {
  const auto colon = host.rfind(':');
  if (colon != std::string::npos && colon + 1 < host.size() &&
      host.find_first_not_of("0123456789", colon + 1) == std::string::npos && host.size() - colon - 1 <= 5) {
    const auto port = std::stoul(host.substr(colon + 1));
    if (port > 0 && port <= 65535) return {Scheme::https, host.substr(0, colon), static_cast<std::uint16_t>(port)};
  }
  return {Scheme::https, host, 443};
}

}  // namespace tavrel::http

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::Scheme>::toValueName(
    const http::Scheme& value) {
  return nameInSequence("Scheme", http::schemeNames, value);
}

fmt::format_context::iterator fmt::formatter<tavrel::http::ServiceEndpoint>::format(
    const tavrel::http::ServiceEndpoint& endpoint, format_context& context) const {
  if (endpoint.port && *endpoint.port != tavrel::http::defaultPort(endpoint.scheme)) {
    return fmt::format_to(context.out(), "{}://{}:{}", endpoint.scheme, endpoint.host, *endpoint.port);
  }
  return fmt::format_to(context.out(), "{}://{}", endpoint.scheme, endpoint.host);
}
