#pragma once
// The HTTP exchange as the service's backend clients describe it: requests with their URL,
// headers, body stream and sending policies, and responses with their code. Copies of a
// request share its body stream and its cancellation controller.
//
//   zarn::HttpRequest request;
//   request.SetMethod(zarn::HttpMethod::POST);
//   zarn::Url::Parse("https://gameplay.example/clients/42/users/7/stats", request.GetUrl());
//   request.GetHeaders().add("Content-Type", "application/json");
//   request.SetContent("{\"value\":5}");
//   request.SetRetryMode(zarn::HttpRequest::RetryMode::NO_RESEND);
//   httpClient.SendRequest(request, listener, nullptr);

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/streaming/string_stream_factory.h"
#include "communication_service/zarn_utils/super_map.h"

namespace zarn {

class IStringStream;
class RequestController;

enum class HttpVersion : std::int32_t { HTTP_1_0 = 0, HTTP_1_1 = 1, HTTP_2 = 2 };
enum class HttpMethod : std::int32_t { GET = 0, HEAD = 1, POST = 2, PUT = 3, DELETE = 4 };
// The numeric status; 0: no response was received.
using HttpResponseCode = std::uint32_t;

using HttpHeaders = SuperMap<StringCaseInsensitiveComparator>;

class HttpMessage {
public:
  // Without a stream the message makes its own empty one.
  explicit HttpMessage(std::shared_ptr<IStringStream> content = nullptr);
  virtual ~HttpMessage();

  HttpVersion GetVersion() const { return version_; }
  void SetVersion(HttpVersion version) { version_ = version; }
  const HttpHeaders& GetHeaders() const { return headers_; }
  HttpHeaders& GetHeaders() { return headers_; }
  const std::shared_ptr<IStringStream>& GetContentStream() const { return content_; }
  void SetContentStream(std::shared_ptr<IStringStream> content) { content_ = std::move(content); }
  std::string GetContent() const;
  // Appends to the current stream.
  void SetContent(const std::string& content);

  bool operator==(const HttpMessage& other) const;

  // Whether a header goes on the wire as written: a name made of token characters only (no
  // ":", blank or control character) and a value without control characters but the tab. A
  // name or value built from outside data that fails would add headers or end the header block.
  static bool IsSendableHeader(const std::string& name, const std::string& value);

private:
  HttpVersion version_ = HttpVersion::HTTP_1_1;
  HttpHeaders headers_;
  std::shared_ptr<IStringStream> content_;
};

class HttpRequest : public HttpMessage {
public:
  enum class RetryMode : std::int32_t { NO_RESEND = 0, RESEND_ONCE = 1 };
  enum class DownloadPolicy : std::int32_t { GZIP_DECODED = 0, IDENTITY = 1, GZIP_KEPT = 2 };
  enum class UploadPolicy : std::int32_t { GZIP = 0, UNCHANGED = 1 };
  using Priority = std::int32_t;

  // Abandon the transfer when it stays below `bytesPerSecond` for `seconds`.
  struct LowTrasnferSpeedLimit {
    std::uint32_t bytesPerSecond = 0;
    std::uint32_t seconds = 0;
  };

  static constexpr Priority DEFAULT_PRIORITY = 300;

  explicit HttpRequest(std::shared_ptr<IStringStream> content = nullptr);

  const std::shared_ptr<RequestController>& GetController() const { return controller_; }
  HttpMethod GetMethod() const { return method_; }
  void SetMethod(HttpMethod method) { method_ = method; }
  const Url& GetUrl() const { return url_; }
  Url& GetUrl() { return url_; }
  void SetUrl(const Url& url) { url_ = url; }
  const std::string& GetResource() const { return url_.GetResource(); }
  void SetResource(const std::string& resource) { url_.SetResource(resource); }
  // A builder that refused one of its parts leaves the request refused.
  void SetResource(const ResourceStringBuilder& resource);
  // Why the HTTP client must not send the request (a refused resource, a header that cannot
  // be sent as written, a "." or ".." path segment); empty when it may.
  std::string FindSendingProblem() const;
  const QueryParameters& GetParams() const { return url_.GetQueryParameters(); }
  QueryParameters& GetParams() { return url_.GetQueryParameters(); }
  const ServiceEndpoint& GetEndpoint() const { return url_.GetEndpoint(); }
  ServiceEndpoint& GetEndpoint() { return url_.GetEndpoint(); }
  void SetEndpoint(const ServiceEndpoint& endpoint) { url_.SetEndpoint(endpoint); }
  // Without its query when the parameters are sensitive; every log line uses this.
  Url GetLoggingSafeUrl() const;

  void SetRetryMode(RetryMode mode);
  // False once no resend is left; otherwise uses one.
  bool UseRetry();
  std::int32_t GetRetriesLeft() const { return retriesLeft_; }
  void SetRetriesLeft(std::int32_t count) { retriesLeft_ = count; }

  std::uint32_t GetDownloadSpeedLimit() const { return downloadSpeedLimit_; }
  void SetDownloadSpeedLimit(std::uint32_t bytesPerSecond) { downloadSpeedLimit_ = bytesPerSecond; }
  DownloadPolicy GetDownloadPolicy() const { return downloadPolicy_; }
  void SetDownloadPolicy(DownloadPolicy policy) { downloadPolicy_ = policy; }
  UploadPolicy GetUploadPolicy() const { return uploadPolicy_; }
  void SetUploadPolicy(UploadPolicy policy) { uploadPolicy_ = policy; }
  bool IsAuthenticationRequired() const { return authenticationRequired_; }
  void SetAuthenticationRequired(bool required) { authenticationRequired_ = required; }
  void SetLowTransferSpeedLimit(const LowTrasnferSpeedLimit& limit);
  bool HasLowTransferSpeedLimit() const { return hasLowTransferSpeedLimit_; }
  const LowTrasnferSpeedLimit& GetLowTransferSpeedLimit() const { return lowTransferSpeedLimit_; }
  void ClearLowTransferSpeedLimit() { hasLowTransferSpeedLimit_ = false; }
  Priority GetPriority() const { return priority_; }
  void SetPriority(Priority priority) { priority_ = priority; }
  bool IsSensitiveDataInParams() const { return sensitiveDataInParams_; }
  void SetSensitiveDataInParams(bool sensitive) { sensitiveDataInParams_ = sensitive; }
  bool IsSensitiveDataInResponse() const { return sensitiveDataInResponse_; }
  void SetSensitiveDataInResponse(bool sensitive) { sensitiveDataInResponse_ = sensitive; }

  // Policies, the low-speed limit and the sensitivity flags take no part.
  bool operator==(const HttpRequest& other) const;

private:
  std::shared_ptr<RequestController> controller_;
  HttpMethod method_ = HttpMethod::GET;
  Url url_;
  std::int32_t retriesLeft_ = 1;
  std::uint32_t downloadSpeedLimit_ = 0;
  DownloadPolicy downloadPolicy_ = DownloadPolicy::GZIP_DECODED;
  UploadPolicy uploadPolicy_ = UploadPolicy::UNCHANGED;
  bool authenticationRequired_ = true;
  bool hasLowTransferSpeedLimit_ = false;
  LowTrasnferSpeedLimit lowTransferSpeedLimit_;
  Priority priority_ = DEFAULT_PRIORITY;
  bool sensitiveDataInParams_ = false;
  bool sensitiveDataInResponse_ = false;
  bool resourceRefused_ = false;
};

class HttpResponse : public HttpMessage {
public:
  explicit HttpResponse(std::shared_ptr<IStringStream> content = nullptr) : HttpMessage(std::move(content)) {}

  HttpResponseCode GetResponseCode() const { return code_; }
  void SetResponseCode(HttpResponseCode code) { code_ = code; }
  bool IsSuccess() const { return code_ >= 200 && code_ <= 299; }
  bool IsRedirection() const { return code_ >= 300 && code_ <= 399; }
  bool IsClientError() const { return code_ >= 400 && code_ <= 499; }
  bool IsServerError() const { return code_ >= 500; }

  bool operator==(const HttpResponse& other) const;

private:
  HttpResponseCode code_ = 0;
};

// The default maker of response body streams: one empty in-memory stream per response.
class StringStreamFactory : public IStringStreamFactory {
public:
  std::shared_ptr<IStringStream> Create() override;
};

}  // namespace zarn
