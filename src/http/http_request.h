#pragma once
// One HTTP request as a value: what a backend wrapper builds and a request sender sends.
//
//   HttpRequest request(HttpRequest::AuthenticationMethod::AuthorizationHeader, HttpRequest::Type::Normal,
//                       HttpRequest::Priority::Medium);
//   request.method = HttpMethod::Get;
//   request.endpoint = {Scheme::https, "api.example.com", 443};
//   request.path = "users/7/achievements";                  // no leading slash
//   request.query.parameters.emplace("page_token", token);
//   request.useETagCache = true;
//   sender.sendRequest(request, listener);
//
//   fmt::format("{}", request);     // the full dump for logs, credentials masked
//   fmt::format("{:u}", request);   // the URL as sent
//   fmt::format("{:uo}", request);  // the URL with sensitive query values masked: use this in logs
//
// Copies of a request are the same logical request: they share its id and its processing state,
// so aborting or pausing any copy is seen by all of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <QString>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "http/http_message.h"
#include "http/service_endpoint.h"
#include "http/text_forms.h"

namespace tavrel::http {

enum class HttpMethod : std::int32_t { Unknown = 0, Get = 1, Head = 2, Post = 3, Put = 4, Delete = 5 };

class HttpRequest : public HttpMessage {
public:
  // Bit flags; the empty set asks for "identity".
  enum class AcceptEncoding : std::uint32_t { Identity = 0, Gzip = 1, Deflate = 2 };
  enum class Priority : std::int32_t { Low = 0, Medium = 1, High = 2 };
  enum class Type : std::int32_t { GameDownload = 0, Normal = 1 };
  enum class AuthenticationMethod : std::int32_t { NoAuthentication = 0, AuthorizationHeader = 1, TokenParameter = 2 };
  enum class FillResult : std::int32_t {
    NoFiller = 0,
    Success = 1,
    NotAuthorizedError = 2,
    ServerProblemError = 3,
    ConnectionProblemError = 4,
    RetriesCountReached = 5,
  };
  // Fills in the path (and whatever else) just before the request is sent.
  using RequestFiller = std::function<FillResult(HttpRequest&)>;

  // Shared by every copy of a request. `aborted` is one-way; `paused` comes and goes.
  class ProcessingState {
  public:
    using Lock = std::unique_lock<std::recursive_mutex>;

    Lock guardStates() { return Lock(mutex_); }
    void assertGuard(const Lock&) const {}

    bool isAborted(const Lock&) const { return aborted_; }
    bool isAborted();
    bool isAbortedOrPaused(const Lock&) const { return aborted_ || paused_; }
    bool isAbortedOrPaused();
    void abort(const Lock&);
    void abort();
    void pause(const Lock&);
    void pause();
    void unpause(const Lock&);
    void unpause();

  private:
    std::recursive_mutex mutex_;
    bool aborted_ = false;
    bool paused_ = false;
  };

  HttpRequest(AuthenticationMethod authenticationMethod, Type type, Priority priority);
  HttpRequest(Priority priority, AuthenticationMethod authenticationMethod, Type type);
  HttpRequest(Type type, AuthenticationMethod authenticationMethod, Priority priority);
  // `authorized` true means the "Authorization" header carries the bearer token.
  HttpRequest(bool authorized, Type type, Priority priority);

  std::uint64_t requestId() const { return requestId_; }
  Type type() const { return type_; }

  void setRequestFiller(RequestFiller filler) { requestFiller_ = std::move(filler); }
  FillResult fillRequest();
  static bool isError(FillResult result) { return result != FillResult::NoFiller && result != FillResult::Success; }

  // Replaces every "If-None-Match" header.
  void setETag(const std::string& eTag);

  const std::shared_ptr<ProcessingState>& currentState() const { return state_; }
  std::weak_ptr<ProcessingState> currentStateWeak() const { return state_; }
  // A new attempt of the same request: this request and its later copies get a fresh state (not
  // aborted, not paused); copies made before, such as one still in flight, keep the old one.
  void renewState() { state_ = std::make_shared<ProcessingState>(); }

  // Same id, and one path contains the other.
  friend bool operator==(const HttpRequest& left, const HttpRequest& right);

  bool useETagCache = false;
  QueryParameters query;
  HttpMethod method = HttpMethod::Unknown;
  QString path;
  ServiceEndpoint endpoint;
  AuthenticationMethod authenticationMethod;
  // Whole seconds; 0 means no limit for synchronous requests.
  std::int64_t timeout = 10;
  std::uint32_t acceptEncoding =
      static_cast<std::uint32_t>(AcceptEncoding::Gzip) | static_cast<std::uint32_t>(AcceptEncoding::Deflate);
  Priority priority;

private:
  static std::atomic<std::uint64_t> nextRequestId_;

  std::uint64_t requestId_;
  Type type_;
  RequestFiller requestFiller_;
  std::shared_ptr<ProcessingState> state_;
};

std::ostream& operator<<(std::ostream& stream, const HttpRequest& request);

namespace internals {
// A request or response body as the log may show it: values under sensitive names masked in JSON
// objects and key=value pairs; any other body that mentions a credential is not shown.
std::string maskedContent(const QByteArray& content);
}  // namespace internals

}  // namespace tavrel::http

#define TAVREL_HTTP_ENUM_TRAITS(Type)                          \
  template <>                                                  \
  struct tavrel::fundamentals::enum_traits::EnumTraits<Type> { \
    static std::string toValueName(const Type& value);         \
  }

TAVREL_HTTP_ENUM_TRAITS(tavrel::http::HttpMethod);
TAVREL_HTTP_ENUM_TRAITS(tavrel::http::HttpRequest::AcceptEncoding);
TAVREL_HTTP_ENUM_TRAITS(tavrel::http::HttpRequest::Priority);
TAVREL_HTTP_ENUM_TRAITS(tavrel::http::HttpRequest::Type);
TAVREL_HTTP_ENUM_TRAITS(tavrel::http::HttpRequest::FillResult);

#undef TAVREL_HTTP_ENUM_TRAITS

// "{}": the full dump; "{:u}": the URL; "{:uo}": the URL with sensitive query values masked.
template <>
struct fmt::formatter<tavrel::http::HttpRequest> {
  tavrel::http::internals::OptionLetters options{"uo"};
  constexpr auto parse(format_parse_context& context) { return options.parse(context); }
  format_context::iterator format(const tavrel::http::HttpRequest& request, format_context& context) const;
};
