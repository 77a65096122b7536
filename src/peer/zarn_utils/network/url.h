#pragma once
// URLs of the peer library's HTTP and web-socket exchanges, their percent-encoding and REST
// paths: the communication service's. Parsing never throws and leaves its output untouched
// on malformed text; query parameters print in byte order of their keys.
//
//   zarn_1_92_2::Url url;
//   if (zarn_1_92_2::Url::Parse("wss://broker.example/push?x=1", url)) {
//     url.GetProtocol();           // Url::Protocol::WS, secure
//     url.GetResourceAndQuery();   // "/push?x=1"
//   }
//   std::string path = zarn_1_92_2::ResourceStringBuilder().AddPart("users").AddPart("42").Build();

#include "communication_service/zarn_utils/network/url.h"

namespace zarn_1_92_2 {

using zarn::QueryParameters;
using zarn::ResourceStringBuilder;
using zarn::Url;
using zarn::UrlEncoder;

}  // namespace zarn_1_92_2
