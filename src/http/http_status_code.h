#pragma once
// The HTTP status codes the client accepts, with their reason phrases.
//
//   const auto code = toHttpStatusCode(404);           // HttpStatusCode::NotFound
//   fmt::format("{}", code);                           // "404 - Not Found"
//   fmt::format("{:c} {:m}", code, code);              // "404 Not Found"
//   if (auto status = tryParseHttpStatusCodeAttribute(*reply)) ...
//
// 306, 419, 420, 427, 430, 509 and every code not in the list are refused.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "http/text_forms.h"

class QNetworkReply;

namespace tavrel::http {

enum class HttpStatusCode : std::int32_t {
  Continue = 100,
  SwitchingProtocols = 101,
  Processing = 102,
  EarlyHints = 103,
  Ok = 200,
  Created = 201,
  Accepted = 202,
  NonAuthoritativeInformation = 203,
  NoContent = 204,
  ResetContent = 205,
  PartialContent = 206,
  MultiStatus = 207,
  AlreadyReported = 208,
  ImUsed = 226,
  MultipleChoice = 300,
  MovedPermanently = 301,
  Found = 302,
  SeeOther = 303,
  NotModified = 304,
  UseProxy = 305,
  TemporaryRedirect = 307,
  PermanentRedirect = 308,
  BadRequest = 400,
  Unauthorized = 401,
  PaymentRequired = 402,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  NotAcceptable = 406,
  ProxyAuthenticationRequired = 407,
  RequestTimeout = 408,
  Conflict = 409,
  Gone = 410,
  LengthRequired = 411,
  PreconditionFailed = 412,
  PayloadTooLarge = 413,
  UriTooLong = 414,
  UnsupportedMediaType = 415,
  RangeNotSatisfiable = 416,
  ExpectationFailed = 417,
  ImATeapot = 418,
  MisdirectedRequest = 421,
  UnprocessableEntity = 422,
  Locked = 423,
  FailedDependency = 424,
  TooEarly = 425,
  UpgradeRequired = 426,
  PreconditionRequired = 428,
  TooManyRequests = 429,
  RequestHeaderFieldsTooLarge = 431,
  UnavailableForLegalReasons = 451,
  InternalServerError = 500,
  NotImplemented = 501,
  BadGateway = 502,
  ServiceUnavailable = 503,
  GatewayTimeout = 504,
  HttpVersionNotSupported = 505,
  VariantAlsoNegotiates = 506,
  InsufficientStorage = 507,
  LoopDetected = 508,
  NotExtended = 510,
  NetworkAuthenticationRequired = 511,
  SiteIsOverloaded = 529,
};

// Throws `std::logic_error` "Failed to covert '{}' to an HTTP status code." for a code not in the list.
HttpStatusCode toHttpStatusCode(std::int64_t code);
const std::string& httpStatusCodeMessage(HttpStatusCode code);
// The status of a finished reply; empty without one, or for a code not in the list.
fundamentals::Optional<HttpStatusCode> tryParseHttpStatusCodeAttribute(const QNetworkReply& reply);

std::ostream& operator<<(std::ostream& stream, HttpStatusCode code);

}  // namespace tavrel::http

// "{}" and "{:f}": "404 - Not Found"; "{:c}": the number; "{:m}": the reason phrase.
template <>
struct fmt::formatter<tavrel::http::HttpStatusCode> {
  tavrel::http::internals::OptionLetters options{"fcm"};
  constexpr auto parse(format_parse_context& context) { return options.parse(context); }
  // A template: an empty optional status prints through here too.
  template <typename FormatContext>
  auto format(tavrel::http::HttpStatusCode code, FormatContext& context) const {
    const std::string text = this->text(code);
    return std::copy(text.begin(), text.end(), context.out());
  }
  std::string text(tavrel::http::HttpStatusCode code) const;
};
