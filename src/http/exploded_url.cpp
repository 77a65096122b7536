#include "http/exploded_url.h"

#include <QUrl>
#include <QUrlQuery>

#include "http/http_errors.h"
#include "service_library/logger.h"

namespace tavrel::http {
namespace {

fundamentals::Optional<std::uint16_t> portOf(const QUrl& url, Scheme scheme) {
  if (scheme == Scheme::file) return fundamentals::nullopt;
  try {
    return static_cast<std::uint16_t>(url.port(defaultPort(scheme)));
  } catch (const UriError&) {
    service_library::Logger::Warning("No default port found for scheme '{}'.", scheme);
    const int port = url.port();
    if (port >= 1) return static_cast<std::uint16_t>(port);
    return fundamentals::nullopt;
  }
}

}  // namespace

ExplodedUrl explodeUrl(const std::string& url) {
  return explodeUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

ExplodedUrl explodeUrl(const QUrl& url) {
  const std::string text = url.toString().toStdString();
  if (!url.isValid()) throw UriError(text, "Failed to identify the string as a URL.");
  ExplodedUrl exploded;
  exploded.endpoint.scheme = toScheme(url.scheme().toStdString());
  exploded.endpoint.host = url.host(QUrl::FullyDecoded).toStdString();
  if (exploded.endpoint.host.empty() && exploded.endpoint.scheme != Scheme::file) {
    throw UriError(text, "URL is missing the domain");
  }
  exploded.endpoint.port = portOf(url, exploded.endpoint.scheme);
  exploded.path = url.path(QUrl::FullyEncoded).mid(1);
  for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
    exploded.query.parameters.emplace(key.toStdString(), value.toStdString());
  }
  return exploded;
}

std::ostream& operator<<(std::ostream& stream, const ExplodedUrl& url) { return stream << fmt::format("{}", url); }

}  // namespace tavrel::http

fmt::format_context::iterator fmt::formatter<tavrel::http::ExplodedUrl>::format(const tavrel::http::ExplodedUrl& url,
                                                                                format_context& context) const {
  if (options.has('o')) {
    return fmt::format_to(context.out(), "{}/{}{:o}", url.endpoint, url.path.toStdString(), url.query);
  }
  return fmt::format_to(context.out(), "{}/{}{}", url.endpoint, url.path.toStdString(), url.query);
}
