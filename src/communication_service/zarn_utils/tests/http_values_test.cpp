#include <gtest/gtest.h>

#include <string>

#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/network/http_response_hints.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"

namespace zarn {
namespace {

TEST(Url, ParsesSchemeAuthorityPathAndQuery) {
  const struct {
    std::string text;
    bool parses;
    Url::Protocol protocol;
    bool secure;
    std::string host;
    std::uint16_t port;
    std::string resource;
    std::string query;  // "key=value;" in map order
  } cases[] = {
      {"https://h:8443/a%20b?x=1&y#f", true, Url::Protocol::HTTP, true, "h", 8443, "/a b", "x=1;y=;"},
      {"http://h", true, Url::Protocol::HTTP, false, "h", 80, "/", ""},
      {"wss://h", true, Url::Protocol::WEB_SOCKET, true, "h", 443, "/", ""},
      {"h/p", true, Url::Protocol::NONE, false, "h", 80, "/p", ""},
      {"http://h/p?v=%G1&&w=a+b", true, Url::Protocol::HTTP, false, "h", 80, "/p", "v=%G1;w=a b;"},
      {"h", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"ftp://h/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"httpx://h/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"http2://h/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"http://h:99999/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"http://h:8o/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"http://h:/", false, Url::Protocol::NONE, false, "", 0, "", ""},
      {"http://h/%G1", false, Url::Protocol::NONE, false, "", 0, "", ""},
  };
  for (const auto& entry : cases) {
    Url url;
    url.SetResource("/untouched");
    ASSERT_EQ(Url::Parse(entry.text, url), entry.parses) << entry.text;
    if (!entry.parses) {
      EXPECT_EQ(url.GetResource(), "/untouched") << entry.text;
      continue;
    }
    EXPECT_EQ(url.GetProtocol(), entry.protocol) << entry.text;
    EXPECT_EQ(url.GetEndpoint().IsSecure(), entry.secure) << entry.text;
    EXPECT_EQ(url.GetEndpoint().GetHost(), entry.host) << entry.text;
    EXPECT_EQ(url.GetEndpoint().GetPort(), entry.port) << entry.text;
    EXPECT_EQ(url.GetResource(), entry.resource) << entry.text;
    std::string query;
    for (const auto& [key, value] : url.GetQueryParameters()) query += key + "=" + value + ";";
    EXPECT_EQ(query, entry.query) << entry.text;
  }
}

TEST(Url, PrintsDefaultPortsOnlyWhenTheyDifferAndQueriesInKeyOrder) {
  Url url;
  ASSERT_TRUE(Url::Parse("https://h/", url));
  EXPECT_EQ(url.ToString(), "https://h/");
  url.SetEndpoint(ServiceEndpoint(true, "h", 80));
  EXPECT_EQ(url.ToString(), "https://h:80/");
  url.SetProtocol(Url::Protocol::NONE);
  url.SetEndpoint(ServiceEndpoint(false, "h", 80));
  EXPECT_EQ(url.ToString(), "h:80/");

  ASSERT_TRUE(Url::Parse("http://h/a b/c", url));
  url.GetQueryParameters().add("z", "a b/c");
  url.GetQueryParameters().add("a", "");
  url.GetQueryParameters().add("m", "\xC3\xA9");
  EXPECT_EQ(url.ToString(), "http://h/a%20b/c?a&m=%C3%A9&z=a+b%2Fc");
  EXPECT_EQ(url.GetResourceAndQuery(), "/a%20b/c?a&m=%C3%A9&z=a+b%2Fc");
}

TEST(UrlEncoder, DecodesEscapesAndPlusAndRefusesBrokenEscapes) {
  std::string decoded;
  EXPECT_TRUE(UrlEncoder::Decode("a+b%2f%2F", decoded));
  EXPECT_EQ(decoded, "a b//");
  for (const char* broken : {"%4", "%zz", "abc%"}) {
    std::string output;
    EXPECT_FALSE(UrlEncoder::Decode(broken, output)) << broken;
  }
}

TEST(ResourceStringBuilder, JoinsPartsUnchanged) {
  EXPECT_EQ(ResourceStringBuilder().Build(), "");
  EXPECT_EQ(ResourceStringBuilder().AddPart("a").AddPart("b c").Build(), "/a/b c");
  const auto path = ResourceStringBuilder().AddPart("v1").AddPath("saves/dir/a?b#c.sav");
  EXPECT_TRUE(path.IsValid());
  Url url;
  url.SetResource(path.Build());
  EXPECT_EQ(url.GetResourceAndQuery(), "/v1/saves/dir/a%3Fb%23c.sav");
}

TEST(ResourceStringBuilder, PartsThatWouldChangeThePathMakeItInvalid) {
  for (const char* part : {"", ".", "..", "client/other", "/"}) {
    EXPECT_FALSE(ResourceStringBuilder().AddPart("v1").AddPart(part).IsValid()) << part;
  }
  for (const char* path : {"a/../b", "a//b", "a/", "./a", ".."}) {
    EXPECT_FALSE(ResourceStringBuilder().AddPath(path).IsValid()) << path;
  }
  EXPECT_TRUE(ResourceStringBuilder().AddPart("a.b").AddPart("...").AddPath("x/y.z").IsValid());
}

TEST(HttpResponse, ClassifiesCodes) {
  HttpResponse response;
  EXPECT_FALSE(response.IsSuccess() || response.IsRedirection() || response.IsClientError() ||
               response.IsServerError());
  response.SetResponseCode(600);
  EXPECT_TRUE(response.IsServerError());
  response.SetResponseCode(302);
  EXPECT_TRUE(response.IsRedirection());
}

TEST(HttpRequest, CopiesShareTheControllerAndTheBody) {
  HttpRequest request;
  request.SetContent("body");
  HttpRequest copy = request;
  copy.GetController()->Cancel();
  EXPECT_TRUE(request.GetController()->IsCanceled());
  copy.SetContent("+more");
  EXPECT_EQ(request.GetContent(), "body+more");
  EXPECT_TRUE(request == copy);

  EXPECT_TRUE(request.UseRetry());
  EXPECT_FALSE(request.UseRetry());
  request.SetRetryMode(HttpRequest::RetryMode::NO_RESEND);
  EXPECT_FALSE(request.UseRetry());

  request.GetParams().add("client_secret", "s");
  request.SetSensitiveDataInParams(true);
  EXPECT_TRUE(request.GetLoggingSafeUrl().GetQueryParameters().empty());
  EXPECT_EQ(request.GetParams().size(), 1u);
}

TEST(RequestController, CancelsTheNewestLiveStageOnce) {
  struct Stage : ICancelable {
    void Cancel() override { ++cancels; }
    int cancels = 0;
  };
  auto old = std::make_shared<Stage>();
  auto current = std::make_shared<Stage>();
  RequestController controller;
  controller.Push(old);
  controller.Push(current);
  controller.Push(std::make_shared<Stage>());  // already gone
  controller.Cancel();
  controller.Cancel();
  EXPECT_EQ(current->cancels, 1);
  EXPECT_EQ(old->cancels, 0);
}

TEST(RetryHint, AdvisesRetriesForNoAnswerRedirectionsAndServerErrors) {
  testing::FakeTimeProvider clock(1'700'000'000'000'000);
  const struct {
    HttpResponseCode code;
    const char* retryAfter;
    bool retry;
    std::uint64_t time;
  } cases[] = {
      {404, "120", false, 0},
      {0, nullptr, true, 0},
      {503, "120", true, 1'700'000'120'000'000},
      {503, "Tue, 14 Nov 2023 22:13:20 GMT", true, 1'700'000'000'000'000},
      {503, "soon", true, 0},
      {301, nullptr, true, 0},
  };
  for (const auto& entry : cases) {
    HttpResponse response;
    response.SetResponseCode(entry.code);
    if (entry.retryAfter != nullptr) response.GetHeaders().add("retry-after", entry.retryAfter);
    const RetryHint hint(response, clock);
    EXPECT_EQ(hint.retry, entry.retry) << entry.code;
    EXPECT_EQ(hint.time.GetMicroseconds(), entry.time) << entry.code;
  }
}

TEST(ErrorResponse, ReadsTheErrorMembersOrShowsTheBodyMasked) {
  HttpResponse named;
  named.SetContent(R"({"error":"invalid_grant","error_description":"expired"})");
  EXPECT_EQ(ErrorResponse(named).ToString(), "invalid_grant: expired");
  HttpResponse empty;
  empty.SetContent("{}");
  EXPECT_EQ(ErrorResponse(empty).ToString(), "(error name missing): (error description missing)");
  HttpResponse garbage;
  garbage.SetContent("s3cr3tXY");
  const std::string text = ErrorResponse(garbage).ToString();
  EXPECT_EQ(text.rfind("Invalid error response: ", 0), 0u);
  EXPECT_NE(text.find("raw=(s3cr..., 8 chars)"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cr3tXY"), std::string::npos);
}

}  // namespace
}  // namespace zarn
