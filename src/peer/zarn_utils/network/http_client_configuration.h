#pragma once
// How the peer library's HTTP client behaves and names itself: worker threads (8), the time-out
// of one transfer (10 s, applied in whole seconds) and its growth on each resend (1.5), read
// from the "http_client" JSON object or INI keys, and the "User-Agent" text
// "Name/Version (MacOSX_64bit)" followed by the application's extensions. The reading and the
// text are the communication service's; the peer's transfers time out sooner by default.
//
//   zarn_1_92_2::HttpClientConfiguration configuration;        // (threadCount=8, timeout=10000 ms, ...)
//   configuration.ReadFromJson(root, logger, true);            // {"http_client": {"timeout": "2500 ms"}}
//   zarn_1_92_2::UserAgent agent(applicationInfo);

#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn_1_92_2 {

using zarn::UserAgent;

class HttpClientConfiguration : public zarn::HttpClientConfiguration {
public:
  static constexpr std::uint64_t DEFAULT_TIMEOUT_MICROSECONDS = 10ULL * 1000 * 1000;

  HttpClientConfiguration() { SetTimeout(TimeInterval(DEFAULT_TIMEOUT_MICROSECONDS)); }
};

}  // namespace zarn_1_92_2
