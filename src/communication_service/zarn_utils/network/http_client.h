#pragma once
// `IHttpClient`: the one HTTP interface of the service. Callers hand over a request and a
// listener on the main thread and are answered later, on the main thread, with the response
// (any status) or an error (no response at all).
//
//   class StatsListener : public zarn::IHttpClient::IResponseListener {
//     void OnResponse(const zarn::HttpRequest& request, const zarn::HttpResponse& response) override;
//     void OnError(const zarn::HttpRequest& request) override;
//   };
//   auto controller = client->SendRequest(request, std::make_shared<StatsListener>(), nullptr);

#include <memory>

namespace zarn {

class HttpRequest;
class HttpResponse;
class IStringStreamFactory;
class RequestController;

class IHttpClient {
public:
  class IResponseListener {
  public:
    virtual ~IResponseListener() = default;
    virtual void OnResponse(const HttpRequest& request, const HttpResponse& response) = 0;
    virtual void OnError(const HttpRequest& request) = 0;
  };

  virtual ~IHttpClient() = default;
  // May add headers to `request` before copying it. The listener and the factory may be empty.
  virtual std::shared_ptr<RequestController> SendRequest(HttpRequest& request,
                                                         std::shared_ptr<IResponseListener> listener,
                                                         std::shared_ptr<IStringStreamFactory> streamFactory) = 0;
};

}  // namespace zarn
