#pragma once
// Masking of credentials in dumped HTTP header text. The traffic dump of every attempt
// (`AbstractRequestContext::DumpTrafficData`) runs its header blocks through these before they
// reach the "HttpClientTraffic" log.
//
//   std::string headers = "GET /token?client_secret=s3cr3t HTTP/1.1\r\nAuthorization: Bearer abc...\r\n";
//   zarn::CoverHttpHeaderData(headers, "Authorization", 16);   // value -> "(Bearer a..., 40 chars)"
//   zarn::CoverUriInHttpRequestLine(headers, 8);               // target -> "(/token?c..., 29 chars)"

#include <cstddef>
#include <string>

namespace zarn {

// Masks, in place, the value of every line of `text` that is the header `name` (any letter
// case), keeping at most `visible` leading characters.
void CoverHttpHeaderData(std::string& text, const std::string& name, std::size_t visible);
// Masks, in place, the request target of the first line ("METHOD target HTTP/1.1").
void CoverUriInHttpRequestLine(std::string& text, std::size_t visible);

}  // namespace zarn
