#include "http/http_message.h"

#include <algorithm>
#include <array>

#include "fundamentals/string_algorithms.h"
#include "logging/obfuscation.h"

namespace tavrel::http {
namespace {

std::string maskedWhenSensitive(const std::string& name, const std::string& value) {
  if (!logging::obfuscation::isSensitiveProperty(name)) return value;
  return fundamentals::string_algorithms::obfuscate(value);
}

}  // namespace

void RequestHeaders::replace(const std::string& name, const std::string& value) {
  headers.erase(name);
  headers.emplace(name, value);
}

fundamentals::Optional<std::string> RequestHeaders::find(const std::string& name) const {
  const auto entry = headers.find(name);
  if (entry == headers.end()) return fundamentals::nullopt;
  return entry->second;
}

bool operator==(const QueryParameters& left, const QueryParameters& right) {
  return std::equal(left.parameters.begin(), left.parameters.end(), right.parameters.begin(), right.parameters.end());
}

std::ostream& operator<<(std::ostream& stream, const RequestHeaders& headers) {
  return stream << fmt::format("{}", headers);
}

std::ostream& operator<<(std::ostream& stream, const QueryParameters& query) {
  return stream << fmt::format("{}", query);
}

}  // namespace tavrel::http

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::HttpVersion>::toValueName(
    const http::HttpVersion& value) {
  static constexpr std::array<std::string_view, 2> names = {"1.0", "1.1"};
  return nameInSequence("HttpVersion", names, value);
}

fmt::format_context::iterator fmt::formatter<tavrel::http::RequestHeaders>::format(
    const tavrel::http::RequestHeaders& headers, format_context& context) const {
  auto out = context.out();
  bool first = true;
  for (const auto& [name, value] : headers.headers) {
    out = fmt::format_to(out, "{}{}:{}", first ? "" : "\n", name, tavrel::http::maskedWhenSensitive(name, value));
    first = false;
  }
  return out;
}

fmt::format_context::iterator fmt::formatter<tavrel::http::QueryParameters>::format(
    const tavrel::http::QueryParameters& query, format_context& context) const {
  auto out = context.out();
  char separator = '?';
  for (const auto& [key, value] : query.parameters) {
    const std::string shown = options.has('o') ? tavrel::http::maskedWhenSensitive(key, value) : value;
    out = value.empty() ? fmt::format_to(out, "{}{}", separator, key)
                        : fmt::format_to(out, "{}{}={}", separator, key, shown);
    separator = '&';
  }
  return out;
}
