#include "http/request_context.h"

#include <fmt/format.h>
#include <QUrl>

#include "http/exploded_url.h"

namespace tavrel::http::internals {
namespace {

etags_caching::ETag emptyETagFor(const std::string& url) {
  return etags_caching::ETag(etags_caching::tags::ShouldHashUrlTag{}, url, "", QByteArray(),
                             std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

}  // namespace

RequestContext::RequestContext()
    : RequestContext(HttpRequest(HttpRequest::AuthenticationMethod::NoAuthentication, HttpRequest::Type::Normal,
                                 HttpRequest::Priority::Medium),
                     nullptr, "") {}

RequestContext RequestContext::create(const HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  return RequestContext(request, std::move(listener), fmt::format("{:u}", request));
}

RequestContext::RequestContext(HttpRequest request, std::shared_ptr<ResponseListener> listener, std::string url)
    : request_(std::move(request)),
      listener_(std::move(listener)),
      url_(std::move(url)),
      urlForLogs_(fmt::format("{:uo}", request_)),
      eTag_(emptyETagFor(url_)) {
  response_.requestId = request_.requestId();
}

void RequestContext::markStarted() { startedAt_ = std::chrono::steady_clock::now(); }

HttpRequest::FillResult RequestContext::fillRequest() {
  const auto result = request_.fillRequest();
  if (result != HttpRequest::FillResult::NoFiller) updateUrls();
  return result;
}

void RequestContext::updateUrls() {
  url_ = fmt::format("{:u}", request_);
  urlForLogs_ = fmt::format("{:uo}", request_);
}

void RequestContext::redirected(const QUrl& url) {
  auto exploded = explodeUrl(url);
  request_.endpoint.scheme = exploded.endpoint.scheme;
  request_.endpoint.host = std::move(exploded.endpoint.host);
  if (exploded.endpoint.port) request_.endpoint.port = exploded.endpoint.port;
  request_.path = std::move(exploded.path);
  request_.query = std::move(exploded.query);
  updateUrls();
}

void RequestContext::replaceRequestHeader(const std::string& name, const std::string& value) {
  request_.headers.replace(name, value);
}

void RequestContext::setResponseContent(QByteArray content, HttpStatusCode statusCode) {
  response_.content = std::move(content);
  response_.statusCode = statusCode;
}

void RequestContext::addResponseHeader(const std::string& name, const std::string& value) {
  response_.headers.add(name, value);
}

void RequestContext::setETag(const etags_caching::ETag& eTag) {
  eTag_ = eTag;
  if (eTag.eTag().empty()) {
    request_.headers.headers.erase("If-None-Match");
  } else {
    request_.setETag(eTag.eTag());
  }
}

bool operator==(const RequestContext& left, const RequestContext& right) {
  return left.request_ == right.request_ && left.listener_ == right.listener_ && left.eTag_ == right.eTag_;
}

}  // namespace tavrel::http::internals
