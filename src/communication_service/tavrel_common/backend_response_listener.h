#pragma once
// Sending a backend REST request, and what every response listener of such a client has: its logger and the listeners
// to tell (the caller's first, then those registered for the interface). It holds no reference to the client, so an
// outcome is delivered after the client is gone.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_message.h"

namespace tavrel::common::internals {

template <typename Interface>
class BackendResponseListener : public zarn::IHttpClient::IResponseListener {
public:
  BackendResponseListener(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> root,
                          std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<Interface> listener)
      : logger_(loggerName, std::move(root)), caller_(std::move(registry), std::move(listener)) {}

protected:
  // Parses the body as an object and reads it with `read`; a failure logs the reader's message.
  template <typename Read>
  bool ReadReply(const zarn::HttpResponse& response, Read&& read) const {
    zarn::JsonObject reply;
    if (zarn::JsonObject::Parse(response.GetContent(), reply) && read(reply)) return true;
    logger_.Warning("%s", reply.GetErrorMessage().c_str());
    return false;
  }

  zarn::ContextLogger logger_;
  zarn::ListenerCaller<Interface> caller_;
};

// Sends a REST request of the backend: HTTP/1.1 to `endpoint`, JSON both ways.
inline void SendJsonRequest(zarn::IHttpClient& client, const zarn::ServiceEndpoint& endpoint,
                            zarn::HttpRequest& request,
                            std::shared_ptr<zarn::IHttpClient::IResponseListener> listener) {
  request.SetVersion(zarn::HttpVersion::HTTP_1_1);
  request.SetEndpoint(endpoint);
  request.GetHeaders().add("Accept", "application/json");
  request.GetHeaders().add("Content-Type", "application/json");
  client.SendRequest(request, std::move(listener), nullptr);
}

}  // namespace tavrel::common::internals
