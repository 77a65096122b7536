#include "peer/zarn_utils/images/image_http_client.h"

#include "peer/zarn_utils/error.h"

namespace zarn_1_92_2 {

// One pending download; the HTTP client holds it until it has delivered the result.
class ImageHttpClient::GetImageListener : public IHttpClient::IResponseListener {
public:
  GetImageListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<GenericListenerRegistry> registry,
                   std::shared_ptr<IImageGetImageListener> listener, std::string url)
      : logger_("ImageHttpClient::GetImageListener", std::move(loggerRoot)),
        listeners_(std::move(registry), std::move(listener)),
        url_(std::move(url)) {}

  void OnResponse(const zarn::HttpRequest& /*request*/, const HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get image: invalid response");
    } else if (!ParseResponse(response)) {
      logger_.Warning("Failed to get image: invalid data");
    } else {
      logger_.Debug("Succeeded to get image");
      listeners_.CallListeners(&IImageGetImageListener::OnGetImageSuccess, url_, image_);
      return;
    }
    Fail();
  }

  void OnError(const zarn::HttpRequest& /*request*/) override {
    logger_.Error("Got an error on a get image");
    Fail();
  }

  bool ParseResponse(const HttpResponse& response) {
    const std::string body = response.GetContent();
    try {
      image_ = std::make_shared<ZarnImage>(body.data(), static_cast<std::uint32_t>(body.size()));
    } catch (const InvalidArgumentError&) {
      return false;
    }
    return true;
  }

private:
  void Fail() {
    listeners_.CallListeners(&IImageGetImageListener::OnGetImageFailure, url_, FailureReason::GENERAL_FAILURE);
  }

  ContextLogger logger_;
  GenericListenerCaller<IImageGetImageListener> listeners_;
  std::string url_;
  std::shared_ptr<ZarnImage> image_;
};

ImageHttpClient::ImageHttpClient(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<IHttpClient> httpClient,
                                 std::shared_ptr<GenericListenerRegistry> listenerRegistry)
    : logger_("ImageHttpClient", std::move(loggerRoot)),
      httpClient_(std::move(httpClient)),
      listenerRegistry_(std::move(listenerRegistry)) {}

bool ImageHttpClient::GetImage(const std::string& url, std::shared_ptr<IImageGetImageListener> listener) {
  logger_.Debug("Downloading image from URL=%s", url.c_str());
  Url parsed;
  if (!Url::Parse(url, parsed)) {
    logger_.Error("Failed to parse URL=%s", url.c_str());
    return false;
  }
  if (parsed.GetResource() == "/") {
    logger_.Error("Failed to parse URL: none request found");
    return false;
  }
  HttpRequest request;
  request.SetMethod(HttpMethod::GET);
  request.SetRetryMode(HttpRequest::RetryMode::NO_RETRY);
  request.SetEndpoint(parsed.GetEndpoint());
  request.SetResource(parsed.GetResource());
  SendRequest(request,
              std::make_shared<GetImageListener>(logger_.GetLoggerRoot(), listenerRegistry_, std::move(listener), url));
  return true;
}

void ImageHttpClient::SendRequest(HttpRequest& request, std::shared_ptr<IHttpClient::IResponseListener> listener) {
  request.SetVersion(HttpVersion::HTTP_1_1);
  httpClient_->SendRequest(request, std::move(listener), nullptr);
}

}  // namespace zarn_1_92_2
