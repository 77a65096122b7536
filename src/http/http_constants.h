#pragma once
// Names that every part of the HTTP stack shares: header names and values, and the log channels
// of network traffic and of token handling.
//
//   request.headers.replace(headers::acceptJson.first, headers::acceptJson.second);
//   Logger::ChannelInfo(httpTrafficChannel, "Sending {}", request);

#include <string_view>
#include <utility>

namespace tavrel::http {

inline constexpr std::string_view acceptEncodingHeader = "Accept-Encoding";
inline constexpr std::string_view userAgentHeader = "User-Agent";
inline constexpr std::string_view CookiesHeader = "Cookie";
inline constexpr std::string_view CookiesHeaderLanguageField = "zarn_language";

inline constexpr std::string_view httpTrafficChannel = "HttpTraffic";
inline constexpr std::string_view securityChannel = "Security";
// Levels of the traffic lines: requests and replies at info, JSON bodies at debug.
inline constexpr unsigned infoLevel = 6;
inline constexpr unsigned debugLevel = 7;

namespace headers {
using Header = std::pair<std::string_view, std::string_view>;
inline constexpr Header acceptJson{"Accept", "application/json"};
inline constexpr Header acceptOctetStream{"Accept", "application/octet-stream"};
inline constexpr Header contentJson{"Content-Type", "application/json"};
}  // namespace headers

namespace header_names {
inline constexpr std::string_view contentType = "Content-Type";
}

}  // namespace tavrel::http
