#include <stdexcept>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QUrl>

#include "http/authentication_tokens.h"
#include "http/bytes_per_second.h"
#include "http/cookie.h"
#include "http/exploded_url.h"
#include "http/http_errors.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/http_status_code.h"
#include "http/request_context.h"
#include "http/request_queue_processor.h"
#include "http/request_sender.h"

namespace tavrel::http {
namespace {

using testing::HasSubstr;
using testing::Not;

HttpRequest requestFor(const std::string& url) {
  HttpRequest request(HttpRequest::AuthenticationMethod::NoAuthentication, HttpRequest::Type::Normal,
                      HttpRequest::Priority::Medium);
  auto exploded = explodeUrl(url);
  request.endpoint = exploded.endpoint;
  request.path = exploded.path;
  request.query = exploded.query;
  return request;
}

TEST(HttpModelTest, UrlsSplitAndPrintBack) {
  const auto url = explodeUrl("https://host:443/a/b?x=1&y=");
  EXPECT_EQ(Scheme::https, url.endpoint.scheme);
  EXPECT_EQ("host", url.endpoint.host);
  EXPECT_EQ(443, url.endpoint.port);
  EXPECT_EQ("a/b", url.path.toStdString());
  EXPECT_EQ(2u, url.query.parameters.size());
  EXPECT_EQ("https://host/a/b?x=1&y", fmt::format("{:u}", requestFor("https://host:443/a/b?x=1&y=")));

  const struct {
    const char* url;
    const char* printed;
  } roundTrips[] = {
      {"https://host", "https://host/"},
      {"HTTP://Host:8080/p", "http://host:8080/p"},
      {"wss://broker/socket", "wss://broker/socket"},
  };
  for (const auto& [text, printed] : roundTrips) EXPECT_EQ(printed, fmt::format("{:u}", requestFor(text))) << text;

  const auto file = explodeUrl("file:///tmp/a");
  EXPECT_EQ(Scheme::file, file.endpoint.scheme);
  EXPECT_EQ("", file.endpoint.host);
  EXPECT_FALSE(file.endpoint.port);
  EXPECT_EQ("tmp/a", file.path.toStdString());

  EXPECT_THROW(explodeUrl("ftp://host/x"), UriError);
  try {
    explodeUrl("https:///x");
    FAIL();
  } catch (const UriError& error) {
    EXPECT_THAT(error.message(), HasSubstr("URL is missing the domain"));
  }
}

TEST(HttpModelTest, EndpointsOrderAndPrint) {
  const ServiceEndpoint withPort{Scheme::https, "a", 8443};
  const ServiceEndpoint withoutPort{Scheme::https, "a", fundamentals::nullopt};
  EXPECT_TRUE(withPort < withoutPort);
  EXPECT_FALSE(withoutPort < withPort);
  EXPECT_TRUE((ServiceEndpoint{Scheme::http, "z", 80}) < withPort);
  EXPECT_EQ("https://a:8443", fmt::format("{}", withPort));
  EXPECT_THROW(defaultPort(Scheme::about), UriError);
  EXPECT_THROW((void)fmt::format("{}", ServiceEndpoint{Scheme::file, "", 1}), UriError);
}

TEST(HttpModelTest, CookieHeaderRewrite) {
  EXPECT_EQ("a=1; lang=de; b=2", insertCookieIntoCookieHeader("lang", "de", "a=1; lang=en; b=2"));
  EXPECT_EQ("lang=de", insertCookieIntoCookieHeader("lang", "de", ""));
  EXPECT_EQ("a=1; lang=de", insertCookieIntoCookieHeader("lang", "de", "a=1"));
  EXPECT_EQ("lang=de", insertCookieIntoCookieHeader("lang", "de", "lang=en"));
}

TEST(HttpModelTest, StatusCodesAndResponseTests) {
  EXPECT_EQ("404 - Not Found", fmt::format("{}", HttpStatusCode::NotFound));
  EXPECT_EQ("529 Site Is Overloaded", fmt::format("{:c} {:m}", toHttpStatusCode(529), toHttpStatusCode(529)));
  for (const int refused : {0, 306, 419, 420, 427, 430, 509, 599}) {
    EXPECT_THROW(toHttpStatusCode(refused), std::logic_error) << refused;
  }

  HttpResponse response;
  EXPECT_FALSE(response.isSuccess() || response.isRedirection() || response.isClientError() ||
               response.isServerError() || response.isStatusInRange(0, 1000));
  EXPECT_TRUE(response.isModified());
  response.statusCode = HttpStatusCode::NotModified;
  EXPECT_FALSE(response.isSuccess() || response.isRedirection() || response.isModified());
  response.statusCode = HttpStatusCode::NoContent;
  EXPECT_TRUE(response.isSuccess());
  response.headers.add("etag", "\"v2\"");
  EXPECT_EQ("\"v2\"", response.eTag());
}

TEST(HttpModelTest, CopiesAreOneRequestSharingTheirState) {
  auto first = requestFor("https://host/users/7");
  const auto copy = first;
  const auto other = requestFor("https://host/users/7");
  EXPECT_EQ(first, copy);
  EXPECT_FALSE(first == other);
  EXPECT_LT(first.requestId(), other.requestId());

  copy.currentState()->abort();
  EXPECT_TRUE(first.currentState()->isAborted());
  first.renewState();
  EXPECT_FALSE(first.currentState()->isAbortedOrPaused());
  EXPECT_TRUE(copy.currentState()->isAborted());
}

TEST(HttpModelTest, LogFormsNeverShowCredentials) {
  auto request = requestFor("https://host/token?Token=abcdefghijklmnop&page=2");
  request.headers.add("authorization", "Bearer abcdefghijklmnopqrstuvwxyz");
  request.content = R"({"refresh_token":"qwertyuiopasdfgh","nested":{"password":"zxcvbnmasdfghjkl"},"n":1})";
  const auto dump = fmt::format("{}", request);
  EXPECT_THAT(dump, Not(HasSubstr("abcdefghijklmnop")));
  EXPECT_THAT(dump, Not(HasSubstr("qwertyuiopasdfgh")));
  EXPECT_THAT(dump, Not(HasSubstr("zxcvbnmasdfghjkl")));
  EXPECT_THAT(dump, HasSubstr("\"n\":1"));
  EXPECT_THAT(fmt::format("{:uo}", request), Not(HasSubstr("abcdefghijklmnop")));
  EXPECT_THAT(fmt::format("{:u}", request), HasSubstr("Token=abcdefghijklmnop"));

  const struct {
    const char* body;
    const char* hidden;
    const char* shown;
  } bodies[] = {
      {"grant_type=refresh_token&refresh_token=secretsecretsecret", "secretsecretsecret", "grant_type=refresh_token"},
      {"here is my password: hunter2hunter2", "hunter2hunter2", "not shown"},
      {"plain words", "", "plain words"},
  };
  for (const auto& [body, hidden, shown] : bodies) {
    const auto masked = internals::maskedContent(body);
    if (*hidden) {
      EXPECT_THAT(masked, Not(HasSubstr(hidden))) << body;
    }
    EXPECT_THAT(masked, HasSubstr(shown)) << body;
  }
}

TEST(HttpModelTest, RatesUseIntegerArithmetic) {
  EXPECT_EQ(BytesPerSecond(2), BytesPerSecond(10) / 4);
  auto rate = BytesPerSecond(3) + BytesPerSecond(4) * 2;
  rate += BytesPerSecond(1);
  EXPECT_EQ("12 bytes/s", fmt::format("{}", rate));
}

TEST(HttpModelTest, TokensCompareByEveryMemberAndBuildTheBearerHeader) {
  using Status = AuthenticationTokens::Status;
  EXPECT_EQ(AuthenticationTokens(Status::Error), AuthenticationTokens(Status::Error));
  EXPECT_FALSE(AuthenticationTokens(Status::Error) == AuthenticationTokens(Status::Denied));
  const AuthenticationTokens withEmptySession("a", "r", 1, std::chrono::seconds(5), std::string(), Status::Success);
  const AuthenticationTokens withoutSession("a", "r", 1, std::chrono::seconds(5), fundamentals::nullopt,
                                            Status::Success);
  EXPECT_FALSE(withEmptySession == withoutSession);
  EXPECT_TRUE(withoutSession.isSuccess());
  EXPECT_TRUE(AuthenticationTokens(Status::TimedOut).isTimedOut());
  EXPECT_FALSE(AuthenticationTokens(Status::Denied).isSuccess());
  EXPECT_EQ("Bearer abc", authorization::constructAuthorizationHeader("abc"));
  EXPECT_EQ("Denied", fmt::format("{}", Status::Denied));
  EXPECT_THROW((void)fmt::format("{}", static_cast<Status>(5)), std::logic_error);

  EXPECT_EQ(ResponseListener::ErrorType::RetriesCountReached,
            toResponseListenerError(HttpRequest::FillResult::RetriesCountReached));
  EXPECT_THROW(toResponseListenerError(HttpRequest::FillResult::Success), error_handling::TracedError);
}

TEST(HttpModelTest, ContextsFollowFillersAndRedirects) {
  auto request = requestFor("https://host/a?token=abcdefghijklmnop");
  const auto listener = std::make_shared<ResponseListener>();
  auto context = internals::RequestContext::create(request, listener);
  EXPECT_EQ("https://host/a?token=abcdefghijklmnop", context.url());
  EXPECT_THAT(context.urlForLogs(), Not(HasSubstr("abcdefghijklmnop")));
  EXPECT_EQ(request.requestId(), context.response().requestId);
  EXPECT_EQ(context, internals::RequestContext::create(request, listener));
  EXPECT_FALSE(context == internals::RequestContext::create(request, std::make_shared<ResponseListener>()));

  EXPECT_EQ(HttpRequest::FillResult::NoFiller, context.fillRequest());
  context.request().setRequestFiller([](HttpRequest& filled) {
    filled.path = "filled";
    return HttpRequest::FillResult::Success;
  });
  EXPECT_EQ(HttpRequest::FillResult::Success, context.fillRequest());
  EXPECT_EQ("https://host/filled?token=abcdefghijklmnop", context.url());

  context.redirected(QUrl("http://other:8080/b?x=1"));
  EXPECT_EQ("http://other:8080/b?x=1", context.url());
  EXPECT_EQ("http://other:8080/b?x=1", context.urlForLogs());
}

TEST(HttpModelTest, ExceptionsAreClassifiedByKindAndTheFirstErrorStays) {
  const auto classify = [](const auto& error, bool processingEnabled, internals::RequestContext& context) {
    try {
      throw error;
    } catch (const std::exception& caught) {
      internals::handleResponseException(context, caught, processingEnabled);
    }
    return *context.errorType();
  };
  using ErrorType = ResponseListener::ErrorType;
  const auto fresh = [] { return internals::RequestContext::create(requestFor("https://host/a"), nullptr); };
  {
    auto context = fresh();
    EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, classify(HttpResponseError("reply"), true, context));
  }
  {
    auto context = fresh();
    EXPECT_EQ(ErrorType::Other, classify(std::runtime_error("broken"), true, context));
  }
  {
    auto context = fresh();
    EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, classify(std::runtime_error("stopping"), false, context));
    EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, classify(std::runtime_error("second"), true, context));
  }
}

}  // namespace
}  // namespace tavrel::http
