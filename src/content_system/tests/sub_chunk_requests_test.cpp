#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "content_system/download_request_factory.h"
#include "content_system/generic_multi_cdn_handler.h"
#include "content_system/request_flow_control.h"
#include "content_system/secure_url_fetcher.h"
#include "content_system/server_problem_error.h"
#include "content_system/sub_chunk_calculator.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system::internals {
namespace {

using test_support::CannedResponse;
using test_support::writeTextFile;

constexpr std::uint64_t mib = 1048576;

content_system_base::FileChunk chunkOf(std::uint64_t compressedSize) {
  content_system_base::FileChunk chunk;
  chunk.compressedSize = compressedSize;
  chunk.offsetInInstallLocation = 100;
  return chunk;
}

TEST(SubChunkCalculatorTest, ChunksSplitIntoSubChunksOfTheConfiguredSize) {
  const SubChunkCalculator calculator(10 * mib);
  struct Case {
    std::uint64_t compressedSize;
    std::uint32_t count;
    std::uint64_t lastSize;
  };
  for (const auto& [size, count, lastSize] :
       {Case{25 * mib, 3, 5 * mib}, Case{20 * mib, 2, 10 * mib}, Case{1, 1, 1}, Case{0, 0, 0}}) {
    EXPECT_EQ(count, calculator.numberOfSubChunksInChunk(chunkOf(size))) << size;
    if (count > 0) {
      EXPECT_EQ(lastSize, calculator.subChunkSize(chunkOf(size), count - 1)) << size;
    }
  }
  EXPECT_EQ(100 + 20 * mib, calculator.subChunkOffsetInInstallLocation(chunkOf(25 * mib), 2));
}

TEST(SubChunkCalculatorTest, TheSizeComesFromTheGlobalConfigurationWhenUsable) {
  const auto path = fundamentals::constants::globalConfigurationFilePath();
  struct Case {
    const char* configuration;
    std::uint64_t size;
  };
  for (const auto& [configuration, size] :
       {Case{R"({"subChunkSize": 1048576})", mib}, Case{R"({"subChunkSize": "many"})", 10 * mib},
        Case{R"({"subChunkSize": -4})", 10 * mib}, Case{R"({"subChunkSize": 0})", 10 * mib},
        Case{R"({"other": 1})", 10 * mib}, Case{"not json", 10 * mib}}) {
    writeTextFile(path, configuration);
    EXPECT_EQ(size, SubChunkCalculator().maxSubChunkSize()) << configuration;
  }
  writeTextFile(path, R"({"subChunkSize": 4194304})");
  EXPECT_EQ(mib, SubChunkCalculator::Legacy1MBSubChunkCalculator().maxSubChunkSize());
  std::filesystem::remove(path);
  EXPECT_EQ(10 * mib, SubChunkCalculator().maxSubChunkSize());
}

TEST(SubChunkRequestTest, EmptyRequestsAskForTheirRangeUnchanged) {
  EXPECT_EQ("", downloader::requestRange(downloader::createEmptyFetchFilePartRequest(0, 0)));
  const auto request = downloader::createEmptyFetchFilePartRequest(0, 1);
  EXPECT_EQ("bytes=0-0", downloader::requestRange(request));
  EXPECT_EQ(http::HttpRequest::Type::GameDownload, request.type());
  EXPECT_EQ(http::HttpRequest::AuthenticationMethod::NoAuthentication, request.authenticationMethod);
  EXPECT_EQ(0u, request.acceptEncoding);
  EXPECT_FALSE(request.useETagCache);
  EXPECT_TRUE(request.path.isEmpty());
  auto lowerCase = downloader::createEmptyFetchFilePartRequest(0, 0);
  lowerCase.headers.add("range", "bytes=5-9");
  EXPECT_EQ("bytes=5-9", downloader::requestRange(lowerCase));
  EXPECT_EQ("bytes=30-39", downloader::requestRange(downloader::createEmptyFetchFilePartRequest(30, 10)));
}

TEST(SubChunkRequestTest, ARequestWhoseProviderIsGoneIsNeverFilled) {
  content_system_base::GameFile file("a", "");
  file.addChunk("", "0123abcd", 10, "", 10, 0, 0);
  auto download =
      std::make_shared<const DownloadContext>(DownloadContext{1, fundamentals::ProductId(std::string("1"))});
  auto fileContext = std::make_shared<const FileDownloadContext>(FileDownloadContext{download, 10, "a", 1});
  SubChunkDownloadContext context{std::make_shared<ChunkDownloadContext>(fileContext, 10, 0, 1), 10, 0};
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  std::string host;
  auto request = downloader::createEmptyFetchFilePartRequest(
      std::weak_ptr<SecureUrlProvider>(), fundamentals::ProductId(std::string("1")), 2, file, file.chunks().front(), 0,
      downloader::PermanentDownloadFailureType::None, 0, 10, context,
      [&host](const std::string& chosen) { host = chosen; }, metrics);
  EXPECT_TRUE(http::HttpRequest::isError(request.fillRequest()));
  EXPECT_EQ(downloader::hostNotSet, host);
}

class RecordingSender : public http::RequestSender {
public:
  void sendRequest(http::HttpRequest& request, std::shared_ptr<http::ResponseListener>) override {
    sent.push_back(request.requestId());
  }
  void sendRequestAfter(std::chrono::milliseconds, http::HttpRequest&,
                        std::shared_ptr<http::ResponseListener>) override {}
  void sendRequestAt(std::chrono::steady_clock::time_point, http::HttpRequest&,
                     std::shared_ptr<http::ResponseListener>) override {}
  void abortAllRequests() override {}
  void addExtraHeadersProvider(ExtraHeadersProvider) override {}
  std::vector<std::uint64_t> sent;
};

TEST(RequestFlowControlTest, RequestsGoOutInOrderWithinTheWindow) {
  RecordingSender sender;
  RequestFlowControl flow(sender, 2);
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;
  const auto listener = [](const RequestFlowControl::RequestData&) {
    return std::make_shared<http::ResponseListener>();
  };
  std::vector<http::HttpRequest> requests;
  for (int i = 0; i < 3; ++i) {
    requests.push_back(downloader::createEmptyFetchFilePartRequest(i, 1));
    flow.queueRequest({requests.back(), static_cast<std::uint64_t>(i), {}, {}, {}, ""});
  }
  pause.pause();
  EXPECT_FALSE(flow.sendNextRequest(abort, pause, listener));
  pause.unpause();
  EXPECT_TRUE(flow.sendNextRequest(abort, pause, listener));
  EXPECT_TRUE(flow.sendNextRequest(abort, pause, listener));
  EXPECT_FALSE(flow.sendNextRequest(abort, pause, listener));  // the window is full
  flow.removeOutstandingRequest(downloader::createEmptyFetchFilePartRequest(7, 1));
  EXPECT_EQ(2u, flow.outstandingCount());
  flow.removeOutstandingRequest(requests[0]);
  EXPECT_TRUE(flow.sendNextRequest(abort, pause, listener));
  EXPECT_EQ((std::vector<std::uint64_t>{requests[0].requestId(), requests[1].requestId(), requests[2].requestId()}),
            sender.sent);

  flow.narrow();
  flow.narrow();
  EXPECT_EQ(1u, flow.outstandingLimit());
  for (int i = 0; i < 70; ++i) flow.widen();
  EXPECT_EQ(60u, flow.outstandingLimit());
}

[[maybe_unused]] const bool qtForSubChunkRequestTests = http::testing_support::startQtApplicationBeforeTests();

TEST(SecureUrlFetcherTest, AnswersBecomeJsonOrTheContentSystemsErrors) {
  testing_support::CdnFarm farm(1);
  fundamentals::AbortSignal abort;
  SecureUrlFetcher fetcher(farm.manager(), abort, fundamentals::PauseSignal::nonPauseable_);
  auto& service = farm.contentSystem();
  const auto fetch = [&](const CannedResponse& answer, std::uint8_t attempts = 1) {
    service.route("GET", "/products/5/secure_link", answer);
    auto request = multi_cdn::createGetSecureMultiCdnRequest(fundamentals::ProductId(std::string("5")), "/", "");
    return http::testing_support::runOffMainThread([&] { return fetcher.fetchNewSecureUrl(attempts, request); });
  };
  EXPECT_TRUE(fetch({.body = R"({"urls": []})"})->has("urls"));
  EXPECT_THROW(fetch({.body = "no json"}), ServerProblemError);
  EXPECT_THROW(fetch({.status = 403}), content_system_base::NotAuthorizedError);
  EXPECT_THROW(fetch({.status = 404}), ServerProblemError);
  EXPECT_THROW(fetch({.status = 204}), content_system_base::ConnectionProblemError);
  EXPECT_TRUE(doesHttpResponseMeanExpiredSecureUrl(http::HttpStatusCode(307)));
  EXPECT_FALSE(doesHttpResponseMeanExpiredSecureUrl(fundamentals::nullopt));
}

TEST(GenericMultiCdnHandlerTest, DocumentsComeFromTheCdnsWithoutTheUsersToken) {
  testing_support::CdnFarm farm(2);
  fundamentals::AbortSignal abort;
  multi_cdn::GenericMultiCdnHandler handler(farm.manager(), abort, fundamentals::PauseSignal::nonPauseable_, 10, 10);
  farm.cdn(0).route("GET", "/store/9", CannedResponse{.body = "repository"});
  auto listRequest = multi_cdn::createGetSecureMultiCdnRequest(fundamentals::ProductId(std::string("9")), "/", "");
  farm.answerSecureLinks("9", {farm.urlEntry(0, "9", {.name = "a"})});
  const auto body = http::testing_support::runOffMainThread(
      [&] { return handler.makeRequest(listRequest, listRequest, "Fetch Dependencies repository"); });
  EXPECT_EQ("repository", body.toStdString());
  ASSERT_EQ(1u, farm.cdn(0).requestCount());
  EXPECT_FALSE(farm.cdn(0).requests().front().header("Authorization"));

  farm.cdn(1).route("GET", "/store/9", CannedResponse{.status = 404});
  multi_cdn::CdnList failing{std::make_shared<const multi_cdn::CdnData>(
      "b", 1, std::map<std::string, std::string>{}, farm.cdn(1).url("/store/9"), 2, std::vector<std::uint8_t>{2},
      fundamentals::nullopt, false)};
  try {
    http::testing_support::runOffMainThread([&] { return handler.makeRequest(listRequest, failing, "manifest"); });
    FAIL() << "a failing CDN gave a document";
  } catch (const ServerProblemError& error) {
    EXPECT_EQ("No CDNs left to choose for the request manifest", error.message());
  }
  EXPECT_EQ(3u, farm.cdn(1).requestCount());
}

}  // namespace
}  // namespace tavrel::content_system::internals
