#pragma once
// Image downloads of the peer library: `ImageHttpClient` fetches one image by URL over the
// HTTP client, decodes it into a `ZarnImage` and tells the listener given with the request and
// every image listener registered in the library's listener registry (type 64).
//
//   zarn_1_92_2::ImageHttpClient images(loggerRoot, httpClient, registry);
//   if (!images.GetImage("https://images.example/avatars/7.png", listener)) { /* refused URL */ }
//   // later: OnGetImageSuccess(url, image) or OnGetImageFailure(url, reason)
//
// A request is sent once, never retried, for the URL's path alone (its query is left out).
// The listeners run on the thread that drives the HTTP client.

#include <memory>
#include <string>

#include "peer/zarn_utils/images/zarn_image.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/http_client.h"

namespace zarn_1_92_2 {

class IImageGetImageListener : public TypeAwareListener<64> {
public:
  virtual void OnGetImageSuccess(const std::string& url, std::shared_ptr<ZarnImage> image) = 0;
  virtual void OnGetImageFailure(const std::string& url, FailureReason reason) = 0;
};

class IImageClient {
public:
  virtual ~IImageClient() = default;
  // True when the request is on its way; false when the URL is refused.
  virtual bool GetImage(const std::string& url, std::shared_ptr<IImageGetImageListener> listener) = 0;
};

class ImageHttpClient : public IImageClient {
public:
  class GetImageListener;

  ImageHttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<IHttpClient> httpClient,
                  std::shared_ptr<GenericListenerRegistry> listenerRegistry);

  // A URL that does not parse, or has no path, is refused.
  bool GetImage(const std::string& url, std::shared_ptr<IImageGetImageListener> listener) override;
  // Sends over HTTP/1.1.
  void SendRequest(HttpRequest& request, std::shared_ptr<IHttpClient::IResponseListener> listener);

private:
  ContextLogger logger_;
  std::shared_ptr<IHttpClient> httpClient_;
  std::shared_ptr<GenericListenerRegistry> listenerRegistry_;
};

}  // namespace zarn_1_92_2
