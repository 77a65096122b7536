#pragma once
// What requests and responses have in common: headers, a body and the protocol version, and the
// query parameters of a URL. Header names and query keys compare without regard to case, and a
// name may have several values.
//
//   HttpRequest request(...);
//   request.headers.replace("Authorization", "Bearer " + token);
//   fmt::format("{}", request.headers);    // "Authorization:Bear...oken" (credentials masked)
//   fmt::format("{:o}", request.query);    // "?token=ab...yz&limit=5"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <QByteArray>

#include "fundamentals/case_insensitive_comparator.h"
#include "fundamentals/enum_traits.h"
#include "http/text_forms.h"

namespace tavrel::http {

enum class HttpVersion : std::int32_t { Http1_0 = 0, Http1_1 = 1 };

struct RequestHeaders {
  std::multimap<std::string, std::string, fundamentals::CaseInsensitiveComparator> headers;

  // Removes every value of the name, then adds this one.
  void replace(const std::string& name, const std::string& value);
  // The first value of the name, if any.
  fundamentals::Optional<std::string> find(const std::string& name) const;
  void add(const std::string& name, const std::string& value) { headers.emplace(name, value); }
};

struct QueryParameters {
  using Map = std::multimap<std::string, std::string, fundamentals::CaseInsensitiveComparator>;

  QueryParameters() = default;
  explicit QueryParameters(Map parameters) : parameters(std::move(parameters)) {}

  Map parameters;

  // Same entries in map order, keys and values byte-equal.
  friend bool operator==(const QueryParameters& left, const QueryParameters& right);
};

class HttpMessage {
public:
  virtual ~HttpMessage() = default;

  RequestHeaders headers;
  QByteArray content;
  HttpVersion version = HttpVersion::Http1_1;
};

std::ostream& operator<<(std::ostream& stream, const RequestHeaders& headers);
std::ostream& operator<<(std::ostream& stream, const QueryParameters& query);

}  // namespace tavrel::http

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::http::HttpVersion> {
  static std::string toValueName(const http::HttpVersion& value);
};

// "name:value" lines; values of sensitive names are always masked.
template <>
struct fmt::formatter<tavrel::http::RequestHeaders> : fmt::formatter<std::string_view> {
  format_context::iterator format(const tavrel::http::RequestHeaders& headers, format_context& context) const;
};

// "" or "?key=value&key2"; with "o" the values of sensitive keys are masked.
template <>
struct fmt::formatter<tavrel::http::QueryParameters> {
  tavrel::http::internals::OptionLetters options{"o"};
  constexpr auto parse(format_parse_context& context) { return options.parse(context); }
  format_context::iterator format(const tavrel::http::QueryParameters& query, format_context& context) const;
};
