#pragma once
// The store's remote-configuration service: the client's own document, read into the delays of
// automatic game updates, the A/B experiments and the protocol commands switched off.
//
//   RemoteConfigApi api(abortSignal, sender);
//   if (auto configuration = api.fetchClientRemoteConfig())
//     ActionPublisher().publish(RemoteConfigRetrievedAction(*configuration));
//
// An unusable document gives an empty result (logged); a failed exchange throws.

#include <string>

#include "communication/client_actions.h"
#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::backend_apis {

class RemoteConfigApi : public http::ResponseFetcher {
public:
  RemoteConfigApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  fundamentals::Optional<communication::ClientRemoteConfiguration> fetchClientRemoteConfig();
};

namespace http_request {

// The client's component, or with a client id the component of that game.
http::HttpRequest createRemoteConfigRequest(const fundamentals::Optional<std::string>& clientId);

}  // namespace http_request

namespace internals {

// The version without its last field: "1.2.3.4" gives "1.2.3"; a text without "." stays whole.
std::string componentVersion(const std::string& version);

}  // namespace internals

}  // namespace tavrel::backend_apis
