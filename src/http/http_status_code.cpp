#include "http/http_status_code.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include <QNetworkReply>
#include <QVariant>

namespace tavrel::http {
namespace {

struct StatusEntry {
  std::int32_t code;
  std::string phrase;
};

const std::array<StatusEntry, 63>& statusTable() {
  static const std::array<StatusEntry, 63> table = {{
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choice"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm A Teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
      {529, "Site Is Overloaded"},
  }};
  return table;
}

const StatusEntry* findStatus(std::int64_t code) {
  const auto& table = statusTable();
  const auto entry =
      std::find_if(table.begin(), table.end(), [code](const StatusEntry& candidate) { return candidate.code == code; });
  return entry == table.end() ? nullptr : &*entry;
}

}  // namespace

HttpStatusCode toHttpStatusCode(std::int64_t code) {
  if (!findStatus(code)) throw std::logic_error(fmt::format("Failed to covert '{}' to an HTTP status code.", code));
  return static_cast<HttpStatusCode>(code);
}

const std::string& httpStatusCodeMessage(HttpStatusCode code) {
  const auto* entry = findStatus(static_cast<std::int64_t>(code));
  if (!entry)
    throw std::logic_error(
        fmt::format("Failed to covert '{}' to an HTTP status code.", static_cast<std::int64_t>(code)));
  return entry->phrase;
}

fundamentals::Optional<HttpStatusCode> tryParseHttpStatusCodeAttribute(const QNetworkReply& reply) {
  const QVariant attribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  bool isNumber = false;
  const int code = attribute.toInt(&isNumber);
  if (!attribute.isValid() || !isNumber || !findStatus(code)) return fundamentals::nullopt;
  return static_cast<HttpStatusCode>(code);
}

std::ostream& operator<<(std::ostream& stream, HttpStatusCode code) { return stream << fmt::format("{}", code); }

}  // namespace tavrel::http

std::string fmt::formatter<tavrel::http::HttpStatusCode>::text(tavrel::http::HttpStatusCode code) const {
  const auto number = static_cast<std::int32_t>(code);
  if (options.has('c')) return std::to_string(number);
  if (options.has('m')) return tavrel::http::httpStatusCodeMessage(code);
  return fmt::format("{} - {}", number, tavrel::http::httpStatusCodeMessage(code));
}
