#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/JSON/Parser.h>

#include "content_system/cdn_choice.h"
#include "content_system/cdn_data.h"
#include "content_system/chunk_token.h"
#include "content_system/multi_cdn_event_collector.h"
#include "content_system/secure_url_fetcher.h"
#include "content_system/server_problem_error.h"
#include "http/http_request.h"
#include "tests/support/log_capture.h"

namespace tavrel::content_system::internals::multi_cdn {
namespace {

Poco::JSON::Object::Ptr parsedJson(const std::string& text) {
  return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
}

CdnList parsed(const std::string& urls, bool allowUnknownTokens = true) {
  CdnList cdns;
  EXPECT_TRUE(parseMultiCdnResponse(*parsedJson(R"({"urls": [)" + urls + "]}"), cdns, 7, allowUnknownTokens));
  return cdns;
}

std::string parseError(const std::string& urls, bool allowUnknownTokens = true) {
  CdnList cdns;
  try {
    parseMultiCdnResponse(*parsedJson(R"({"urls": [)" + urls + "]}"), cdns, 7, allowUnknownTokens);
  } catch (const ServerProblemError& error) {
    EXPECT_EQ(200, error.httpStatus());
    return error.message();
  }
  return "no error";
}

std::shared_ptr<const CdnData> cdn(const std::string& name, std::uint32_t priority, bool fallbackOnly = false,
                                   std::uint32_t maxFails = 2) {
  return std::make_shared<const CdnData>(name, priority, std::map<std::string, std::string>{}, "http://" + name,
                                         maxFails, std::vector<std::uint8_t>{2}, fundamentals::nullopt, fallbackOnly);
}

TEST(CdnListTest, RepliesAreParsedWithTheirDefaultsAndConversions) {
  CdnList untouched;
  EXPECT_FALSE(parseMultiCdnResponse(*parsedJson(R"({"other": 1})"), untouched, 7, true));
  EXPECT_TRUE(untouched.empty());
  EXPECT_TRUE(parsed("").empty());

  const auto cdns = parsed(R"({"endpoint_name": "a", "priority": "5", "url_format": "http://a", "max_fails": "many"},
                              {"endpoint_name": "b", "priority": 1, "url_format": "http://b", "max_fails": 3,
                               "supports_generation_one": true, "fallback_only": true},
                              {"endpoint_name": "c", "priority": 1, "url_format": "http://c", "supports_generation": []})");
  ASSERT_EQ(3u, cdns.size());
  EXPECT_EQ(5u, cdns[0]->priority);
  EXPECT_EQ(7u, cdns[0]->maxFails);
  EXPECT_EQ(std::vector<std::uint8_t>{2}, cdns[0]->supportedGenerations);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2}), cdns[1]->supportedGenerations);
  EXPECT_TRUE(cdns[1]->fallbackOnly);
  EXPECT_TRUE(cdns[2]->supportedGenerations.empty());

  auto generation1 = cdns;
  filterSupportedGenerations(generation1, 1);
  ASSERT_EQ(1u, generation1.size());
  EXPECT_EQ("b", generation1[0]->endpointName);
}

TEST(CdnListTest, MalformedRepliesFailWholeAndUnknownAlgorithmsDropOneCdn) {
  EXPECT_EQ("Error occurred, while parsing response of fetching multiCDN data",
            parseError(R"({"priority": "high", "url_format": "http://a"})"));
  EXPECT_EQ("Error occurred, while parsing response of fetching multiCDN data", parseError(R"({"priority": 1})"));
  EXPECT_EQ("Error occurred, while parsing response of fetching multiCDN data",
            parseError(R"({"priority": -1, "url_format": "http://a"})"));
  EXPECT_EQ("Error occurred, while parsing response of fetching multiCDN data",
            parseError(R"({"priority": 1, "url_format": "http://a/{t}"})"));
  const auto cdns = parsed(R"({"endpoint_name": "x", "priority": 1, "url_format": "http://x", "algorithm": "md5"},
                              {"endpoint_name": "y", "priority": 1, "url_format": "http://y", "algorithm": "alibaba_sha1"})");
  ASSERT_EQ(1u, cdns.size());
  EXPECT_EQ("y", cdns[0]->endpointName);
  EXPECT_TRUE(cdns[0]->algorithm);
}

TEST(CdnListTest, PlaceholdersAreFilledFromTheParameters) {
  const std::string element =
      R"({"priority": 1, "url_format": "http://base/{path}?t={token}", "parameters": {"token": "x", "n": 3}})";
  const auto lenient = parsed(element);
  ASSERT_EQ(1u, lenient.size());
  EXPECT_EQ("http://base/{path}?t=x", lenient[0]->urlFormat);
  EXPECT_EQ((std::map<std::string, std::string>{{"n", "3"}, {"token", "x"}}), lenient[0]->parameters);
  EXPECT_EQ("Unknown token 'path'", parseError(element, false));
  EXPECT_TRUE(
      parsed(R"({"priority": 1, "url_format": "http://plain", "parameters": {"a": "b"}})")[0]->parameters.empty());
}

TEST(CdnListTest, LoggedRepliesHideTheCdnsCredentials) {
  const auto reply = parsedJson(
      R"({"urls": [{"priority": 1, "url_format": "u", "parameters": {"secret_token": "s3cr3t", "security_token": "t0k3n"}}]})");
  const auto text = maskedCdnListText(*reply);
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("s3cr3t")));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("t0k3n")));
  EXPECT_THAT(text, testing::HasSubstr("secret_token"));
}

[[maybe_unused]] const bool loggingForCdnTests =
    test_support::startTestLoggerBeforeTests({"InstallProductDebug", "MultiCdn"});

TEST(CdnListTest, TheDebugChannelShowsRepliesWithoutTheCdnsCredentials) {
  test_support::LogCapture log;
  const auto cdns = parsed(R"({"endpoint_name": "oss-7", "priority": 1, "url_format": "http://x/s?sig={signature}",
                               "algorithm": "alibaba_sha1",
                               "parameters": {"secret_token": "s3cr3t-value", "security_token": "t0k3n-value"}})");
  ASSERT_EQ(1u, cdns.size());
  EXPECT_EQ("s3cr3t-value", cdns[0]->parameters.at("secret_token"));
  EXPECT_THAT(log.lines(), testing::HasSubstr("Parsing fetched MultiCDN response: "));
  EXPECT_THAT(log.lines(), testing::HasSubstr("Adding CDN 'oss-7' to the pool."));
  EXPECT_THAT(log.lines(), testing::Not(testing::HasSubstr("s3cr3t-value")));
  EXPECT_THAT(log.lines(), testing::Not(testing::HasSubstr("t0k3n-value")));
}

TEST(MultiCdnEventLogTest, EventsAreWrittenOnTheirChannel) {
  test_support::LogCapture log;
  const auto download =
      MultiCdnEventCollector::Instance().downloadStarted(fundamentals::ProductId(std::string("4242")));
  MultiCdnEventCollector::Instance().downloadFailed(*download, "Server problem error");
  EXPECT_THAT(log.lines(), testing::HasSubstr("MultiCDNEventLog: {"));
  EXPECT_THAT(log.lines(), testing::HasSubstr("\t\"eventType\" : \"downloadStarted\","));
  EXPECT_THAT(log.lines(), testing::HasSubstr("\t\"reason\" : \"Server problem error\","));
}

TEST(CdnListTest, RecordsCompareWithoutTheirFailureLimit) {
  EXPECT_TRUE(*cdn("a", 1, false, 2) == *cdn("a", 1, false, 9));
  EXPECT_FALSE(*cdn("a", 1) == *cdn("a", 2));
  EXPECT_TRUE(cdn("a", 1) < cdn("ab", 1));
  EXPECT_FALSE(sameCdn(cdn("a", 1), nullptr));
}

TEST(CdnListTest, SecureAndOpenLinkRequestsGoToTheContentSystemSignedIn) {
  const auto secure = createGetSecureMultiCdnRequest(fundamentals::ProductId(std::string("1")), "/", "");
  EXPECT_EQ("products/1/secure_link", secure.path.toStdString());
  EXPECT_EQ(0u, secure.query.parameters.count("root"));
  EXPECT_EQ(http::HttpRequest::AuthenticationMethod::AuthorizationHeader, secure.authenticationMethod);
  EXPECT_EQ(http::HttpRequest::Priority::High, secure.priority);
  EXPECT_EQ(http::Scheme::https, secure.endpoint.scheme);
  EXPECT_EQ(1u, createGetSecureMultiCdnRequest(fundamentals::ProductId(std::string("1")), "/", "/patches/store")
                    .query.parameters.count("root"));
  const auto generation1 = createGetSecureUrlRequestGen1(fundamentals::ProductId(std::string("1")), 51);
  EXPECT_EQ("/osx/51", generation1.query.parameters.find("path")->second);
  EXPECT_EQ("depot", generation1.query.parameters.find("type")->second);
  EXPECT_EQ("redists/9/4", createOpenLinkForDependencyRequestGen1("9", 4).query.parameters.find("path")->second);
}

TEST(CdnChoiceTest, PrimariesAreChosenByWeightAndFallbacksOnlyWhenNoneIsLeft) {
  EXPECT_EQ(nullptr, chooseCdn({}));
  EXPECT_EQ("f", chooseCdn({cdn("f", 3, true)})->endpointName);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ("five", chooseCdn({cdn("zero", 0), cdn("five", 5), cdn("f", 100, true)})->endpointName);
  EXPECT_EQ(nullptr, chooseCdn({cdn("zero", 0), cdn("nil", 0)}));
  EXPECT_THROW(chooseCdn({cdn("a", 1), nullptr}), std::logic_error);

  int first = 0;
  const CdnList weighted{cdn("one", 1), cdn("three", 3)};
  for (int i = 0; i < 4000; ++i) first += chooseCdn(weighted)->endpointName == "one";
  EXPECT_NEAR(0.25, first / 4000.0, 0.04);
}

TEST(CdnChoiceTest, ACdnLeavesThePoolAfterMoreFailuresThanItsLimit) {
  MultiCdnRetryCounter counter;
  const auto strict = cdn("strict", 1, false, 0);
  EXPECT_FALSE(counter.check(*strict));
  EXPECT_TRUE(counter.increaseAndCheck(*strict));
  const auto lenient = cdn("lenient", 1, false, 2);
  EXPECT_FALSE(counter.increaseAndCheck(*lenient));
  EXPECT_FALSE(counter.increaseAndCheck(*lenient));
  EXPECT_TRUE(counter.check(*lenient));
  EXPECT_TRUE(counter.increaseAndCheck(*lenient));

  CdnList cdns{lenient, cdn("other", 1), cdn("lenient", 1, false, 9)};
  EXPECT_TRUE(cdnRemoveFromList(lenient, cdns));
  ASSERT_EQ(1u, cdns.size());
  EXPECT_FALSE(cdnRemoveFromList(lenient, cdns));
}

TEST(CdnChoiceTest, FailureTypesHaveTheirNames) {
  EXPECT_EQ("IncorrectNumberOfBytes",
            downloader::toString(downloader::PermanentDownloadFailureType::IncorrectNumberOfBytes));
  EXPECT_THROW(downloader::toString(static_cast<downloader::PermanentDownloadFailureType>(9)), std::logic_error);
}

TEST(SecureUrlCacheTest, OneRecordPerProductAndDependencyFlag) {
  SecureUrlCache cache;
  EXPECT_EQ("{  }", cache.dumpContents());
  SecureUrlInfo first(fundamentals::ProductId(std::string("1")), false);
  first.firstText = "a";
  first.secondText = "b";
  auto again = first;
  again.firstText = "other";
  SecureUrlInfo dependency(fundamentals::ProductId(std::string("1")), true);
  cache.addItem(first);
  cache.addItem(again);
  cache.addItem(dependency);
  EXPECT_EQ("{ (1, a) b;  -> a; (1, )(dep) ;  -> ;  }", cache.dumpContents());
  EXPECT_EQ("a", cache.findBinaryFileInCache({fundamentals::ProductId(std::string("1")), false})->firstText);
  cache.removeItem(again);
  EXPECT_FALSE(cache.findBinaryFileInCache({fundamentals::ProductId(std::string("1")), false}));
  EXPECT_TRUE(cache.findBinaryFileInCache({fundamentals::ProductId(std::string("1")), true}));
}

}  // namespace
}  // namespace tavrel::content_system::internals::multi_cdn
