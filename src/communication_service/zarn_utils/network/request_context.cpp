#include "communication_service/zarn_utils/network/request_context.h"

#include <curl/curl.h>

#include <cstring>
#include <random>

#include "communication_service/zarn_utils/compression/zlib.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

constexpr const char* kHttpWhiteSpace = " \t";

// Stands where a body stream cannot be made: never valid, takes nothing, holds nothing.
class InvalidStringStream : public IStringStream {
public:
  std::size_t Read(char*, std::size_t) override { return 0; }
  std::size_t Write(const char*, std::size_t) override { return 0; }
  void SeekFront() override {}
  bool IsEmpty() const override { return true; }
  bool IsValid() const override { return false; }
  std::int32_t GetLastError() const override { return 1; }
  std::uint64_t GetSize() const override { return 0; }
  std::string ToString() const override { return {}; }
};

std::string FormatRequestId(std::uint64_t id) { return String::Format("%llx", static_cast<unsigned long long>(id)); }

// Redirects of a request that carries credentials are followed here, not by libcurl, which
// would pass such custom headers to whichever host a redirect names.
constexpr int kMaxCredentialRedirects = 5;

bool CarriesCredentials(const HttpHeaders& headers) {
  return headers.count("Authorization") != 0 || headers.count("X-Session") != 0;
}

bool SameOrigin(const Url& target, const Url& origin) {
  const ServiceEndpoint& to = target.GetEndpoint();
  const ServiceEndpoint& from = origin.GetEndpoint();
  return target.GetProtocol() == origin.GetProtocol() && to.IsSecure() == from.IsSecure() &&
         String::ToLower(to.GetHost()) == String::ToLower(from.GetHost()) && to.GetPort() == from.GetPort();
}

}  // namespace

void RequestStats::Read(CURL* handle) {
  double appConnect = 0;
  double connect = 0;
  curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &total);
  curl_easy_getinfo(handle, CURLINFO_NAMELOOKUP_TIME, &nameLookup);
  curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME, &connect);
  curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME, &appConnect);
  tcpConnect = connect - nameLookup;
  sslHandshake = appConnect > 0 ? appConnect - connect : 0;
  requestProcessing = total - (appConnect > 0 ? appConnect : connect);
}

std::string RequestStats::ToString() const {
  return String::Format(
      "total: %3.3f s, nameLookup: %3.3f s, tcpConnect: %3.3f s, sslHandshake: %3.3f s, requestProcessing: %3.3f s",
      total, nameLookup, tcpConnect, sslHandshake, requestProcessing);
}

template <typename Stats>
AbstractRequestContext<Stats>::AbstractRequestContext(const HttpRequest& request,
                                                      std::shared_ptr<IHttpClient::IResponseListener> listener,
                                                      std::shared_ptr<IStringStreamFactory> streamFactory,
                                                      const HttpClientConfiguration& configuration,
                                                      std::shared_ptr<Random> random)
    : request_(request),
      listener_(std::move(listener)),
      streamFactory_(std::move(streamFactory)),
      random_(std::move(random)),
      timeout_(static_cast<std::uint32_t>(configuration.GetTimeout().GetMicroseconds() /
                                          TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND)),
      retryTimeoutFactor_(configuration.GetRetryTimeoutFactor()) {}

template <typename Stats>
AbstractRequestContext<Stats>::~AbstractRequestContext() = default;

template <typename Stats>
void AbstractRequestContext<Stats>::Reset() {
  QueryParameters& parameters = request_.GetParams();
  parameters.remove(REQUEST_ID_PARAMETER);
  std::uniform_int_distribution<std::uint64_t> pick(0, UINT64_MAX - 1);
  parameters.add(REQUEST_ID_PARAMETER, FormatRequestId(pick(random_->GetEngine())));
  std::shared_ptr<IStringStream> stream = streamFactory_ ? streamFactory_->Create() : nullptr;
  if (!stream) stream = std::make_shared<InvalidStringStream>();
  response_ = HttpResponse(stream);
  outgoingHeaders_.clear();
  incomingHeaders_.clear();
  receiveTimeNoted_ = false;
  stats_.Clear();
  urlText_.clear();
}

template <typename Stats>
bool AbstractRequestContext<Stats>::HandleResult(const ContextLogger& logger) {
  const std::string address = request_.GetLoggingSafeUrl().ToString();
  const HttpResponseCode code = response_.GetResponseCode();
  const bool failed = IsError() || code >= 500;
  if (IsError()) {
    logger.Warning("Request failed with CURL result %s, address '%s'", DescribeError().c_str(), address.c_str());
  } else if (code >= 500) {
    logger.Warning("Request finished with code %u, address '%s'", code, address.c_str());
  } else {
    logger.Debug("Request finished with code %u, address: '%s'", code, address.c_str());
  }
  if (failed) {
    logger.Warning("Request stats: %s", stats_.ToString().c_str());
    // A cancelled request ends here, reported as the failure it is, whatever retries it had.
    if (!request_.GetController()->IsCanceled() && request_.UseRetry()) return true;
    logger.Trace("Not scheduling a request for resending in spite of an error: resending not desired");
  } else {
    logger.Debug("Request stats: %s", stats_.ToString().c_str());
  }
  if (listener_) {
    if (IsError()) {
      listener_->OnError(request_);
    } else {
      listener_->OnResponse(request_, response_);
    }
  }
  return false;
}

template class AbstractRequestContext<RequestStats>;

struct CurlCallbacks {
  static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* data) {
    auto* context = static_cast<RequestContext*>(data);
    if (context->request_.GetController()->IsCanceled() || !context->bodyStream_) return CURL_READFUNC_ABORT;
    const std::size_t read = context->bodyStream_->Read(buffer, size * count);
    if (!context->bodyStream_->IsValid()) return CURL_READFUNC_ABORT;
    return read;
  }

  // Called about once a second also while nothing moves, so that a cancel ends a transfer that
  // waits on a silent server.
  static int Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<RequestContext*>(data)->request_.GetController()->IsCanceled() ? 1 : 0;
  }

  static std::size_t Write(char* bytes, std::size_t size, std::size_t count, void* data) {
    auto* context = static_cast<RequestContext*>(data);
    if (context->request_.GetController()->IsCanceled()) return 0;
    return context->response_.GetContentStream()->Write(bytes, size * count);
  }

  // "Name: value" lines become headers: blanks and tabs after the colon and white space before
  // the line end are not part of the value. Status lines and the empty line have no colon.
  static std::size_t Header(char* bytes, std::size_t size, std::size_t count, void* data) {
    auto* context = static_cast<RequestContext*>(data);
    const std::size_t length = size * count;
    const std::string line(bytes, length);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::string name = line.substr(0, colon);
      std::string value = String::TrimRight(line.substr(colon + 1));
      const std::size_t valueStart = value.find_first_not_of(kHttpWhiteSpace);
      value = valueStart == std::string::npos ? std::string() : value.substr(valueStart);
      context->response_.GetHeaders().add(name, value);
    }
    return length;
  }

  static int Debug(CURL*, curl_infotype type, char* bytes, std::size_t size, void* data) {
    auto* context = static_cast<RequestContext*>(data);
    if (type == CURLINFO_HEADER_OUT) {
      context->outgoingHeaders_.append(bytes, size);
    } else if (type == CURLINFO_HEADER_IN) {
      context->incomingHeaders_.append(bytes, size);
      if (!context->receiveTimeNoted_) {
        context->receiveTimeNoted_ = true;
        context->incomingHeaders_ +=
            "X-Receive-Time: " + TimeProvider::GetInstance().GetTime().ToRFC5322String() + "\r\n";
      }
    }
    return 0;
  }
};

RequestContext::RequestContext(const HttpRequest& request, std::shared_ptr<IHttpClient::IResponseListener> listener,
                               std::shared_ptr<IStringStreamFactory> streamFactory,
                               const HttpClientConfiguration& configuration, std::shared_ptr<Random> random)
    : AbstractRequestContext<RequestStats>(request, std::move(listener), std::move(streamFactory), configuration,
                                           std::move(random)) {}

void RequestContext::Reset() {
  AbstractRequestContext<RequestStats>::Reset();
  transferResult_ = 0;
  PrepareBody();
  if (bodyStream_) bodyStream_->SeekFront();
}

// A compressed body is kept for resends of the same content with the same policy.
void RequestContext::PrepareBody() {
  const std::shared_ptr<IStringStream>& content = request_.GetContentStream();
  const HttpRequest::UploadPolicy policy = request_.GetUploadPolicy();
  if (hasPreparedBody_ && preparedFrom_ == content && preparedWith_ == policy) return;
  hasPreparedBody_ = true;
  preparedFrom_ = content;
  preparedWith_ = policy;
  if (!content) {
    bodyStream_.reset();
  } else if (policy == HttpRequest::UploadPolicy::UNCHANGED) {
    bodyStream_ = content;
  } else {
    auto compressed = std::make_shared<StringStream>();
    content->SeekFront();
    if (compression::zlib::Compress(*content, *compressed, compression::zlib::FORMAT_GZIP) == 0) {
      bodyStream_ = compressed;
    } else {
      bodyStream_ = std::make_shared<InvalidStringStream>();
    }
  }
}

void RequestContext::Cancel() { transferResult_ = CURLE_ABORTED_BY_CALLBACK; }

std::string RequestContext::DescribeError() const {
  const int result = transferResult_;
  return String::Format("%d, curlResultStr '%s'", result, curl_easy_strerror(static_cast<CURLcode>(result)));
}

// A redirect to another host, port or scheme is not followed: the caller gets the redirection
// itself. One within the origin goes on with the same headers and, as libcurl does it, with a
// GET after a 303 and after a 301 or 302 to a POST.
bool RequestContext::FollowSameOriginRedirect() {
  if (transferResult_ != CURLE_OK) return false;
  long code = 0;
  curl_easy_getinfo(easyHandle_, CURLINFO_RESPONSE_CODE, &code);
  char* location = nullptr;
  if (code < 300 || code > 399 || curl_easy_getinfo(easyHandle_, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
      location == nullptr) {
    return false;
  }
  Url target;
  if (!Url::Parse(location, target) || !SameOrigin(target, request_.GetUrl())) return false;
  const HttpMethod method = request_.GetMethod();
  if ((code == 303 && method != HttpMethod::HEAD) || ((code == 301 || code == 302) && method == HttpMethod::POST)) {
    curl_easy_setopt(easyHandle_, CURLOPT_HTTPGET, 1L);
  } else if (bodyStream_) {
    bodyStream_->SeekFront();
  }
  urlText_ = location;
  curl_easy_setopt(easyHandle_, CURLOPT_URL, urlText_.c_str());
  std::shared_ptr<IStringStream> body = streamFactory_ ? streamFactory_->Create() : nullptr;
  response_.SetContentStream(body ? body : std::make_shared<InvalidStringStream>());
  return true;
}

void RequestContext::Perform() {
  CURL* handle = easyHandle_;
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const auto version = static_cast<std::int32_t>(request_.GetVersion());
  if (version >= 0 && version <= 2) curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(version + 1));
  HttpHeaders& headers = request_.GetHeaders();
  switch (request_.GetMethod()) {
    case HttpMethod::GET:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpMethod::HEAD:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "HEAD");
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      break;
    case HttpMethod::POST:
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      break;
    case HttpMethod::PUT:
      curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
      break;
    case HttpMethod::DELETE:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  urlText_ = request_.GetUrl().ToString();
  curl_easy_setopt(handle, CURLOPT_URL, urlText_.c_str());
  if (request_.GetMethod() == HttpMethod::POST || request_.GetMethod() == HttpMethod::PUT) {
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &CurlCallbacks::Read);
    curl_easy_setopt(handle, CURLOPT_READDATA, this);
    curl_easy_setopt(handle, CURLOPT_EXPECT_100_TIMEOUT_MS, 0L);
    if (request_.GetUploadPolicy() == HttpRequest::UploadPolicy::GZIP) {
      headers.remove("Content-Encoding");
      headers.add("Content-Encoding", "gzip");
    }
  }
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlCallbacks::Header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlCallbacks::Write);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::Progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  if (request_.GetDownloadSpeedLimit() != 0) {
    curl_easy_setopt(handle, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(request_.GetDownloadSpeedLimit()));
  }
  switch (request_.GetDownloadPolicy()) {
    case HttpRequest::DownloadPolicy::GZIP_KEPT:
      headers.remove("Accept-Encoding");
      headers.add("Accept-Encoding", "gzip");
      break;
    case HttpRequest::DownloadPolicy::IDENTITY:
      curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "identity");
      break;
    case HttpRequest::DownloadPolicy::GZIP_DECODED:
      curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip");
      break;
  }
  curl_slist* headerList = nullptr;
  for (const auto& [name, value] : headers) {
    headerList = curl_slist_append(headerList, String::Format("%s: %s", name.c_str(), value.c_str()).c_str());
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
  const bool carriesCredentials = CarriesCredentials(headers);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, carriesCredentials ? 0L : 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  if (caDirectory_) curl_easy_setopt(handle, CURLOPT_CAPATH, caDirectory_->c_str());
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &CurlCallbacks::Debug);
  curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
  if (request_.HasLowTransferSpeedLimit()) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(request_.GetLowTransferSpeedLimit().bytesPerSecond));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request_.GetLowTransferSpeedLimit().seconds));
  } else {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeout_));
  }
  if (bodyStream_ && !bodyStream_->IsValid()) {
    transferResult_ = CURLE_READ_ERROR;
  } else {
    transferResult_ = curl_easy_perform(handle);
    for (int redirects = 0; carriesCredentials && redirects < kMaxCredentialRedirects && FollowSameOriginRedirect();
         ++redirects) {
      transferResult_ = curl_easy_perform(handle);
    }
    stats_.Read(handle);
    // A cancel can come while the transfer runs without a body to refuse; it still ends as cancelled.
    if (request_.GetController()->IsCanceled()) transferResult_ = CURLE_ABORTED_BY_CALLBACK;
    if (transferResult_ == CURLE_OK) {
      long code = 0;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
      response_.SetResponseCode(static_cast<HttpResponseCode>(code));
    }
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headerList);
}

}  // namespace zarn
