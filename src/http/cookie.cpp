#include "http/cookie.h"

namespace tavrel::http {

std::string insertCookieIntoCookieHeader(const std::string& name, const std::string& value, const std::string& header) {
  const std::string pair = name + "=" + value;
  const auto position = header.find(name + "=");
  if (position == std::string::npos) return header.empty() ? pair : header + "; " + pair;
  const auto end = header.find(';', position);
  if (end == std::string::npos) return header.substr(0, position) + pair;
  return header.substr(0, position) + pair + header.substr(end);
}

}  // namespace tavrel::http
