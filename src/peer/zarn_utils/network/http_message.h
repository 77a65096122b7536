#pragma once
// The HTTP exchange of the peer library: requests with their URL, headers, body stream and
// sending policies, responses with their code, cancellation through a request's controller,
// and the JSON error bodies of the backend. All but the request are the communication
// service's; the peer's request starts with three resends and priority 0 and names its
// policies as the peer does.
//
//   zarn_1_92_2::HttpRequest request;
//   request.SetMethod(zarn_1_92_2::HttpMethod::POST);
//   zarn_1_92_2::Url::Parse("https://gameplay.example/clients/42/users/7/stats", request.GetUrl());
//   request.GetHeaders().add(zarn_1_92_2::HTTP_HEADER_NAME_CONTENT_TYPE, zarn_1_92_2::CONTENT_TYPE_APPLICATION_JSON);
//   request.SetContent("{\"value\":5}");
//   request.SetUploadPolicy(zarn_1_92_2::HttpRequest::UploadPolicy::COMPRESS_GZIP);
//   auto controller = client->SendRequest(request, listener, nullptr);
//   controller->Cancel();                                   // the listener hears OnError
//
// Copies of a request share its controller and its body stream. Listeners receive the
// service's request type, of which this request is a view with the peer's names.

#include <cstdint>
#include <memory>

#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/network/http_response_hints.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/super_map.h"
#include "peer/zarn_utils/network/url.h"
#include "peer/zarn_utils/streaming/string_stream.h"

namespace zarn_1_92_2 {

using zarn::ErrorResponse;
using zarn::HttpHeaders;
using zarn::HttpMessage;
using zarn::HttpMethod;
using zarn::HttpResponse;
using zarn::HttpResponseCode;
using zarn::HttpVersion;
using zarn::ICancelable;
using zarn::RequestController;
using zarn::StringCaseInsensitiveComparator;
template <typename Compare = std::less<std::string>>
using SuperMap = zarn::SuperMap<Compare>;

inline constexpr const char* HTTP_HEADER_NAME_ACCEPT = "Accept";
inline constexpr const char* HTTP_HEADER_NAME_ACCEPT_ENCODING = "Accept-Encoding";
inline constexpr const char* HTTP_HEADER_NAME_X_ZARN_LC = "X-Zarn-Lc";
inline constexpr const char* HTTP_HEADER_NAME_AUTHORIZATION = "Authorization";
inline constexpr const char* HTTP_HEADER_NAME_CONNECTION = "Connection";
inline constexpr const char* HTTP_HEADER_NAME_CONTENT_ENCODING = "Content-Encoding";
inline constexpr const char* HTTP_HEADER_NAME_CONTENT_RANGE = "Content-Range";
inline constexpr const char* HTTP_HEADER_NAME_CONTENT_TYPE = "Content-Type";
inline constexpr const char* HTTP_HEADER_NAME_DATE = "Date";
inline constexpr const char* HTTP_HEADER_NAME_ETAG = "Etag";
inline constexpr const char* HTTP_HEADER_NAME_IF_MATCH = "If-Match";
inline constexpr const char* HTTP_HEADER_NAME_IF_MODIFIED_SINCE = "If-Modified-Since";
inline constexpr const char* HTTP_HEADER_NAME_IF_NONE_MATCH = "If-None-Match";
inline constexpr const char* HTTP_HEADER_NAME_IF_UNMODIFIED_SINCE = "If-Unmodified-Since";
inline constexpr const char* HTTP_HEADER_NAME_LAST_MODIFIED = "Last-Modified";
inline constexpr const char* HTTP_HEADER_NAME_RANGE = "Range";
inline constexpr const char* HTTP_HEADER_NAME_USER_AGENT = "User-Agent";
inline constexpr const char* HTTP_HEADER_NAME_X_SCHEDULE_TIME = "X-Schedule-Time";
inline constexpr const char* HTTP_HEADER_NAME_X_SEND_TIME = "X-Send-Time";
inline constexpr const char* HTTP_HEADER_NAME_X_SESSION = "X-Session";
inline constexpr const char* HTTP_HEADER_NAME_X_OPERATION = "X-Operation";
inline constexpr const char* HTTP_CONTENT_ENCODING_IDENTITY = "identity";
inline constexpr const char* HTTP_CONTENT_ENCODING_GZIP = "gzip";
inline constexpr const char* CONTENT_TYPE_APPLICATION_JSON = "application/json";
inline constexpr const char* CONTENT_TYPE_APPLICATION_OCTET_STREAM = "application/octet-stream";

class HttpRequest : public zarn::HttpRequest {
public:
  enum class RetryMode : std::int32_t { NO_RETRY = 0, RETRY = 1 };
  enum class DownloadPolicy : std::int32_t { DECODE_GZIP = 0, NO_COMPRESSION = 1, KEEP_GZIP = 2 };
  enum class UploadPolicy : std::int32_t { COMPRESS_GZIP = 0, NO_COMPRESSION = 1 };

  static constexpr std::int32_t RETRIES = 3;

  // Three resends, priority 0; without a stream the request makes its own empty one.
  explicit HttpRequest(std::shared_ptr<IStringStream> content = nullptr);
  // A view of a request as listeners receive it.
  explicit HttpRequest(const zarn::HttpRequest& request) : zarn::HttpRequest(request) {}

  // RETRY: three resends; NO_RETRY and anything else: none.
  void SetRetryMode(RetryMode mode);
  DownloadPolicy GetDownloadPolicy() const {
    return static_cast<DownloadPolicy>(zarn::HttpRequest::GetDownloadPolicy());
  }
  void SetDownloadPolicy(DownloadPolicy policy) {
    zarn::HttpRequest::SetDownloadPolicy(static_cast<zarn::HttpRequest::DownloadPolicy>(policy));
  }
  UploadPolicy GetUploadPolicy() const { return static_cast<UploadPolicy>(zarn::HttpRequest::GetUploadPolicy()); }
  void SetUploadPolicy(UploadPolicy policy) {
    zarn::HttpRequest::SetUploadPolicy(static_cast<zarn::HttpRequest::UploadPolicy>(policy));
  }
};

}  // namespace zarn_1_92_2
