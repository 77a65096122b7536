#pragma once
// A cookie, and the rewriting of a "Cookie" header value that sets one of its pairs.
//
//   insertCookieIntoCookieHeader(CookiesHeaderLanguageField, "de", "a=1; zarn_language=en; b=2");
//   // "a=1; zarn_language=de; b=2"

#include <string>

#include "fundamentals/optional.h"

namespace tavrel::http {

struct Cookie {
  Cookie(std::string name, std::string value) : name(std::move(name)), value(std::move(value)) {}
  Cookie(std::string name, std::string value, fundamentals::Optional<std::string> domain,
         fundamentals::Optional<std::string> path)
      : name(std::move(name)), value(std::move(value)), domain(std::move(domain)), path(std::move(path)) {}

  friend bool operator==(const Cookie&, const Cookie&) = default;

  std::string name;
  std::string value;
  fundamentals::Optional<std::string> domain;
  fundamentals::Optional<std::string> path;
};

// The header with the pair name=value in place of the first pair of that name, or added at its end.
std::string insertCookieIntoCookieHeader(const std::string& name, const std::string& value, const std::string& header);

}  // namespace tavrel::http
