#pragma once
// The store's remote-configuration service: the client's own document, read into the delays of
// automatic game updates, the A/B experiments and the protocol commands switched off; and a
// game's document, read into the game's product configuration on Windows and on macOS.
//
//   RemoteConfigApi api(abortSignal, sender);
//   if (auto configuration = api.fetchClientRemoteConfig())
//     ActionPublisher().publish(RemoteConfigRetrievedAction(*configuration));
//   auto [windows, macOs] = api.fetchConfiguration(productId, gameClientId);
//
// An unusable client document gives an empty result (logged); a failed exchange throws.

#include <string>
#include <utility>

#include "communication/client_actions.h"
#include "fundamentals/optional.h"
#include "fundamentals/platform.h"
#include "fundamentals/product_id.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::product_management {
class ProductConfiguration;
}  // namespace tavrel::product_management

namespace tavrel::backend_apis {

class RemoteConfigApi : public http::ResponseFetcher {
public:
  RemoteConfigApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  fundamentals::Optional<communication::ClientRemoteConfiguration> fetchClientRemoteConfig();

  // Windows first, then macOS; both empty when aborted or the game has no document (404). Other
  // failures throw, after a problem report where the service answered unusably.
  std::pair<product_management::ProductConfiguration, product_management::ProductConfiguration> fetchConfiguration(
      const fundamentals::ProductId& productId, const std::string& clientId);
  // The configuration of one system; `std::logic_error` for a system that is neither.
  product_management::ProductConfiguration fetchConfiguration(const fundamentals::ProductId& productId,
                                                              const std::string& clientId,
                                                              fundamentals::platform::OperatingSystem system);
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
