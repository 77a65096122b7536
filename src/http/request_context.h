#pragma once
// One request on its way through the HTTP stack: the request, the response being gathered for it,
// the listener that will hear the outcome, and what the stack notes on the way (error, URL texts,
// ETag entry, start time).
//
//   auto context = RequestContext::create(request, listener);
//   context.markStarted();
//   context.setResponseContent(body, HttpStatusCode::Ok);
//   Logger::Info("Finished {}", context.urlForLogs());      // never `url()` in logs

#include <chrono>
#include <memory>
#include <string>

#include <QByteArray>
#include <QMetaType>

#include "etags_caching/etags_db.h"
#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"

class QUrl;

namespace tavrel::http::internals {

class RequestContext {
public:
  using ErrorType = ResponseListener::ErrorType;

  // A context of an empty request, for Qt's meta-type system.
  RequestContext();
  // The request's own URL.
  static RequestContext create(const HttpRequest& request, std::shared_ptr<ResponseListener> listener);
  RequestContext(HttpRequest request, std::shared_ptr<ResponseListener> listener, std::string url);

  const HttpRequest& request() const { return request_; }
  HttpRequest& request() { return request_; }
  const HttpResponse& response() const { return response_; }
  const std::shared_ptr<ResponseListener>& listener() const { return listener_; }
  const fundamentals::Optional<ErrorType>& errorType() const { return errorType_; }
  void setErrorType(ErrorType error) { errorType_ = error; }
  const std::string& url() const { return url_; }
  // The URL with sensitive query values masked.
  const std::string& urlForLogs() const { return urlForLogs_; }
  const fundamentals::Optional<etags_caching::ETag>& eTag() const { return eTag_; }
  const fundamentals::Optional<std::chrono::steady_clock::time_point>& startedAt() const { return startedAt_; }

  void markStarted();
  // Runs the request's filler; any result but `NoFiller` refreshes the URL texts.
  HttpRequest::FillResult fillRequest();
  void updateUrls();
  // Moves the new endpoint, path and query into the request.
  void redirected(const QUrl& url);
  void replaceRequestHeader(const std::string& name, const std::string& value);
  void setResponseContent(QByteArray content, HttpStatusCode statusCode);
  void addResponseHeader(const std::string& name, const std::string& value);
  // The entry's ETag value goes out with the request as "If-None-Match".
  void setETag(const etags_caching::ETag& eTag);

  // Equal requests, the same listener object and equal ETags.
  friend bool operator==(const RequestContext& left, const RequestContext& right);

private:
  HttpRequest request_;
  HttpResponse response_;
  std::shared_ptr<ResponseListener> listener_;
  fundamentals::Optional<ErrorType> errorType_;
  std::string url_;
  std::string urlForLogs_;
  fundamentals::Optional<etags_caching::ETag> eTag_;
  fundamentals::Optional<std::chrono::steady_clock::time_point> startedAt_;
};

}  // namespace tavrel::http::internals

Q_DECLARE_METATYPE(tavrel::http::internals::RequestContext)
