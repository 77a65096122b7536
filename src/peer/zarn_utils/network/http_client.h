#pragma once
// The HTTP client of the peer library: the communication service's threaded client over
// libcurl. Requests wait in a priority queue for a fixed pool of worker threads, which perform
// them over connections pooled per endpoint; the results come back on the owner thread inside
// the client's `ProcessData`, where failed transfers and server errors are resent while the
// request has retries left, each time with a longer time-out (10, 15, 23, 35 s by default).
//
//   zarn_1_92_2::ThreadedHttpClient client(threadFactory, loggerRoot, &dataProcessors, applicationInfo,
//                                          configuration, random, std::nullopt);
//   auto controller = client.SendRequest(request, listener, nullptr);   // OnResponse or OnError later
//
// Every request gets "X-Operation", "X-Schedule-Time", "X-Send-Time", "User-Agent" and a fresh
// "_zarn_request_id" per attempt. A cancelled request is reported through `OnError` and not
// resent. Redirects of a request that carries "Authorization" or "X-Session" are followed only
// within its scheme, host and port; the caller gets any other redirection itself.

#include "communication_service/zarn_utils/network/global_initializers.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/request_context.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "peer/zarn_utils/network/http_client_configuration.h"
#include "peer/zarn_utils/network/http_message.h"

namespace zarn_1_92_2 {

using zarn::AbstractRequestStats;
using zarn::CurlGlobalInitializer;
using zarn::HttpClient;
using zarn::IHttpClient;
using zarn::RequestContext;
using zarn::RequestStats;
using zarn::ThreadedHttpClient;

template <typename Context>
using AbstractHttpClient = zarn::AbstractHttpClient<Context>;
template <typename Stats>
using AbstractRequestContext = zarn::AbstractRequestContext<Stats>;

}  // namespace zarn_1_92_2
