#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "content_system/file_downloader.h"
#include "content_system/request_flow_control.h"
#include "content_system/server_problem_error.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system::internals {
namespace {

using namespace std::chrono_literals;
using content_system_base::ProductContentFiles;
using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;
using testing_support::CdnEntry;
using testing_support::CdnFarm;
using testing_support::CdnObjects;
using testing_support::downloadedFile;
using testing_support::generatedBytes;

[[maybe_unused]] const bool qtForFileDownloaderTests = http::testing_support::startQtApplicationBeforeTests();

const fundamentals::ProductId productId(std::string("1207658924"));

class FileDownloaderTest : public testing::Test {
protected:
  void SetUp() override {
    // Small sub-chunks, so that small fixtures still make chunks of several ranged requests.
    test_support::writeTextFile(fundamentals::constants::globalConfigurationFilePath(), R"({"subChunkSize": 1024})");
  }
  void TearDown() override { std::filesystem::remove(fundamentals::constants::globalConfigurationFilePath()); }

  // Two files of several chunks, one of them with a chunk smaller than a sub-chunk, and an empty one.
  ProductContents generation2Contents(CdnObjects& objects) {
    ProductContents contents(productId, 51, 2, fundamentals::nullopt);
    testing_support::addGeneration2File(contents.baseFiles(), "bin/game.bin", generatedBytes(20000, 1), 6000, objects);
    testing_support::addGeneration2File(contents.baseFiles(), "data/levels.pak", generatedBytes(9000, 2), 4000,
                                        objects);
    contents.baseFiles().push_back(std::make_unique<content_system_base::GameFile>("empty.txt", ""));
    return contents;
  }

  void expectGeneration2Files() const {
    EXPECT_TRUE(downloadedFile(folder_.string(), "bin/game.bin") == generatedBytes(20000, 1));
    EXPECT_TRUE(downloadedFile(folder_.string(), "data/levels.pak") == generatedBytes(9000, 2));
    EXPECT_EQ("", downloadedFile(folder_.string(), "empty.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "bin/game.bin.download"));
  }

  // Runs `retrieve` on a worker thread, as the retrieval coordinator does, while the main thread
  // runs the HTTP stack's event loop.
  void retrieve(CdnFarm& farm, const ProductContents& contents, CdnMetrics& metrics,
                const std::function<void()>& whileRunning = {}) {
    http::testing_support::runOffMainThread([&] {
      FileDownloader downloader(productId, contents.buildId(), folder_.string(), farm.manager(), abort_, pause_,
                                folder_.string() + "/installed", nullptr, 0.55f);
      QObject::connect(&downloader, &FileDownloader::progressEvent,
                       [this](const ProgressUpdate& update) { phases_.push_back(update.phase); });
      std::thread helper;
      if (whileRunning) helper = std::thread(whileRunning);
      try {
        downloader.retrieve(contents, metrics);
      } catch (...) {
        if (helper.joinable()) helper.join();
        throw;
      }
      if (helper.joinable()) helper.join();
      return 0;
    });
  }

  test_support::TemporaryFolder folder_;
  std::vector<scheduling::ProductOperationPhase> phases_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(FileDownloaderTest, Generation2ProductDownloadsByteIdenticalInRangedRequestsWithoutTheUsersToken) {
  CdnFarm farm(2);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a"}),
                                           farm.urlEntry(1, productId.str(), {.name = "edge-b"})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);

  expectGeneration2Files();
  const auto secureLinks = farm.contentSystem().requests("/products/1207658924/secure_link");
  ASSERT_EQ(1u, secureLinks.size());
  EXPECT_EQ("Bearer user-access-token", secureLinks.front().header("Authorization").value_or(""));
  EXPECT_THAT(secureLinks.front().query, testing::HasSubstr("generation=2"));
  std::size_t ranged = 0;
  for (std::size_t cdn = 0; cdn < 2; ++cdn) {
    for (const auto& request : farm.cdn(cdn).requests()) {
      EXPECT_FALSE(request.header("Authorization"));
      EXPECT_EQ("identity", request.header("Accept-Encoding").value_or(""));
      EXPECT_THAT(request.header("Range").value_or(""), testing::StartsWith("bytes="));
      ++ranged;
    }
  }
  EXPECT_GT(ranged, objects.size());  // chunks bigger than a sub-chunk take several requests
  // Every sub-chunk counts once for the CDN host that served it.
  std::uint64_t fetchedBytes = 0, fetchedSubChunks = 0, objectBytes = 0;
  for (const auto& [host, metric] : metrics.metrics()) {
    fetchedBytes += metric.fetchedBytes();
    fetchedSubChunks += metric.fetchedSubChunks();
    EXPECT_TRUE(metric.failures().empty());
    EXPECT_FALSE(metric.downloadTime().isTracking());
  }
  for (const auto& [path, content] : objects) objectBytes += content.size();
  EXPECT_EQ(objectBytes, fetchedBytes);
  EXPECT_EQ(ranged, fetchedSubChunks);
  EXPECT_FALSE(metrics.downloadTime().isTracking());
  EXPECT_FALSE(metrics.metrics().empty());
  ASSERT_FALSE(phases_.empty());
  EXPECT_EQ(scheduling::ProductOperationPhase::DownloadingFiles, phases_.front());
}

TEST_F(FileDownloaderTest, Generation1ProductAndItsDependencyDownloadFromDepotsAndOpenLinks) {
  CdnFarm farm(1);
  ProductContents contents(productId, 51, 1, fundamentals::nullopt);
  CdnObjects objects;
  CdnObjects dependencyObjects;
  testing_support::addGeneration1File(contents.baseFiles(), productId.str(), "game.exe", generatedBytes(7000, 3), 3000,
                                      "depot-main", objects);
  content_system_base::ZarnSuppliedDependency redist("MSVC2017");
  auto dependencyFile = std::make_unique<content_system_base::DependencyFile>("redist/vc.exe", "");
  dependencyFile->addChunk("777/vc-depot", "", 1500, "", 1500, 0, 0);
  dependencyObjects["vc-depot"] = generatedBytes(1500, 4);
  redist.push_back(std::move(dependencyFile));
  contents.dependencies().push_back(std::move(redist));
  farm.publish(productId.str(), objects);
  farm.publish("777", dependencyObjects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a"})});
  farm.contentSystem().route(
      "GET", "/open_link",
      CannedResponse{.body = R"({"urls": [)" + farm.urlEntry(0, "777", {.name = "edge-a"}) + "]}"});
  farm.contentSystem().route("GET", "/redists/repository", CannedResponse{.body = R"({"version": 3})"});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);

  EXPECT_TRUE(downloadedFile(folder_.string(), "game.exe") == generatedBytes(7000, 3));
  EXPECT_TRUE(downloadedFile(folder_.string(), "redist/vc.exe") == generatedBytes(1500, 4));
  const auto openLinks = farm.contentSystem().requests("/open_link");
  ASSERT_EQ(1u, openLinks.size());
  EXPECT_THAT(openLinks.front().query, testing::HasSubstr("path=redists/777/3"));
  EXPECT_THAT(farm.contentSystem().requests("/products/1207658924/secure_link").front().query,
              testing::HasSubstr("path=/osx/51"));
}

TEST_F(FileDownloaderTest, FallbackOnlyCdnsServeNothingWhilePrimariesAnswer) {
  CdnFarm farm(2);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "primary", .priority = 1}),
                                           farm.urlEntry(1, productId.str(),
                                                         {.name = "fallback", .priority = 100, .fallbackOnly = true})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);
  expectGeneration2Files();
  EXPECT_EQ(0u, farm.objectRequests(1, productId.str()));
}

// Each CDN failure kind is counted against the CDN; a CDN that keeps failing leaves the pool and
// the other one serves the rest.
struct BrokenCdnCase {
  const char* name;
  std::function<CannedResponse(const RecordedRequest&, const std::string&)> answer;
};

class BrokenCdnTest : public FileDownloaderTest, public testing::WithParamInterface<BrokenCdnCase> {};

TEST_P(BrokenCdnTest, ABrokenCdnLeavesThePoolAndTheOtherServesEverything) {
  CdnFarm farm(2);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  for (const auto& [path, content] : objects) {
    farm.cdn(0).route("GET", "/store/" + productId.str() + "/" + path,
                      [content = content, answer = GetParam().answer](const RecordedRequest& request) {
                        return answer(request, content);
                      });
  }
  farm.answerSecureLinks(productId.str(),
                         {farm.urlEntry(0, productId.str(), {.name = "broken", .priority = 50, .maxFails = 1}),
                          farm.urlEntry(1, productId.str(), {.name = "good", .priority = 1})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);
  expectGeneration2Files();
  // Requests already under way when it left still reach it, later ones never do: at most one
  // full request window (a cut-off connection is noticed late on a busy machine).
  EXPECT_LE(farm.objectRequests(0, productId.str()), internals::RequestFlowControl::maximumLimit);
  EXPECT_GT(farm.objectRequests(1, productId.str()), 0u);
  std::size_t failures = 0;
  for (const auto& [host, metric] : metrics.metrics()) failures += metric.failures().size();
  EXPECT_GT(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BrokenCdnTest,
    testing::Values(BrokenCdnCase{"ServerError", [](const RecordedRequest&,
                                                    const std::string&) { return CannedResponse{.status = 500}; }},
                    BrokenCdnCase{"Refusal", [](const RecordedRequest&,
                                                const std::string&) { return CannedResponse{.status = 403}; }},
                    BrokenCdnCase{"ShortBody",
                                  [](const RecordedRequest& request, const std::string& content) {
                                    auto answer = TestBackend::rangeResponse(request, content);
                                    answer.body.pop_back();
                                    return answer;
                                  }},
                    BrokenCdnCase{"CutOff",
                                  [](const RecordedRequest& request, const std::string& content) {
                                    auto answer = TestBackend::rangeResponse(request, content);
                                    answer.failure = CannedResponse::Failure::CutOff;
                                    return answer;
                                  }},
                    BrokenCdnCase{"WrongBytes",
                                  [](const RecordedRequest& request, const std::string& content) {
                                    auto answer = TestBackend::rangeResponse(request, content);
                                    answer.body.front() = static_cast<char>(answer.body.front() ^ 0x55);
                                    return answer;
                                  }},
                    BrokenCdnCase{"Stall",
                                  [](const RecordedRequest& request, const std::string& content) {
                                    auto answer = TestBackend::rangeResponse(request, content);
                                    answer.delay = 4s;
                                    return answer;
                                  }}),
    [](const testing::TestParamInfo<BrokenCdnCase>& info) { return std::string(info.param.name); });

TEST_F(FileDownloaderTest, FailuresOfDependencyChunksCountAgainstTheOpenLinkCdnThatServedThem) {
  CdnFarm farm(2);
  ProductContents contents(productId, 51, 2, fundamentals::nullopt);
  CdnObjects objects;
  content_system_base::ZarnSuppliedDependency redist("MSVC2017");
  testing_support::addGeneration2File(redist, "redist/vc.exe", generatedBytes(9000, 7), 3000, objects, true);
  contents.dependencies().push_back(std::move(redist));
  farm.publish("dependencies", objects);
  for (const auto& [path, content] : objects)
    farm.cdn(0).route("GET", "/store/dependencies/" + path, CannedResponse{.status = 404});
  farm.contentSystem().route(
      "GET", "/open_link",
      CannedResponse{.body = R"({"urls": [)" +
                             farm.urlEntry(0, "dependencies", {.name = "broken", .priority = 50, .maxFails = 1}) +
                             ", " + farm.urlEntry(1, "dependencies", {.name = "good", .priority = 1}) + "]}"});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);
  EXPECT_TRUE(downloadedFile(folder_.string(), "redist/vc.exe") == generatedBytes(9000, 7));
  EXPECT_LE(farm.objectRequests(0, "dependencies"), 20u);
}

TEST_F(FileDownloaderTest, AnExpiredLinkIsFetchedAgainAndTheChunkRetried) {
  CdnFarm farm(1);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  std::atomic<int> refused{0};
  for (const auto& [path, content] : objects) {
    farm.cdn(0).route("GET", "/store/" + productId.str() + "/" + path,
                      [content = content, &refused](const RecordedRequest& request) {
                        if (refused++ == 0) return CannedResponse{.status = 403};
                        return TestBackend::rangeResponse(request, content);
                      });
  }
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "only", .maxFails = 3})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);
  expectGeneration2Files();
  EXPECT_EQ(2u, farm.contentSystem().requests("/products/1207658924/secure_link").size());
}

TEST_F(FileDownloaderTest, SignedCdnLinksCarryASignatureAndAnExpiry) {
  CdnFarm farm(1);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  auto entry = farm.urlEntry(
      0, productId.str(), {.name = "signed"},
      R"(, "algorithm": "alibaba_sha1", "parameters": {"security_token": "st%2Bx", "secret_token": "k"})");
  entry.replace(entry.find(R"(", "priority")"), 1, R"(?sig={signature}&exp={expires}")");
  farm.answerSecureLinks(productId.str(), {entry});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics);
  expectGeneration2Files();
  const auto requests = farm.cdn(0).requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_THAT(requests.front().query, testing::ContainsRegex("^exp=[0-9]+&sig=[A-Za-z0-9%._~-]+$"));
}

TEST_F(FileDownloaderTest, ACdnListThatRunsOutEndsTheRetrievalAsAConnectionProblem) {
  CdnFarm farm(1);
  ProductContents contents(productId, 51, 2, fundamentals::nullopt);
  CdnObjects objects;
  testing_support::addGeneration2File(contents.baseFiles(), "bin/game.bin", generatedBytes(3000, 5), 3000, objects);
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a", .maxFails = 1})});
  for (const auto& [path, content] : objects)
    farm.cdn(0).route("GET", "/store/" + productId.str() + "/" + path, CannedResponse{.status = 404});
  auto reports = std::make_shared<testing_support::RecordingTransport>();
  auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
  reporter.setMinimumInterval(std::chrono::seconds(600));
  const auto previous = reporter.setTransport(reports);
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  try {
    retrieve(farm, contents, metrics);
    ADD_FAILURE() << "the retrieval succeeded";
  } catch (const content_system_base::ConnectionProblemError& error) {
    EXPECT_THAT(error.message(), testing::HasSubstr("Retry count reached due to download error"));
  }
  reporter.setTransport(previous);
  std::set<std::string> types;
  for (const auto& report : reports->reports) types.insert(report.problemType);
  EXPECT_EQ((std::set<std::string>{"CDN-Removed-From-MultiCDN-Pool", "Permanent-Download-Failure",
                                   "Received-MultiCDN-Response"}),
            types);
}

TEST_F(FileDownloaderTest, AChunkThatNeverInflatesEndsAsADecompressionFailure) {
  CdnFarm farm(1);
  ProductContents contents(productId, 51, 2, fundamentals::nullopt);
  CdnObjects objects;
  testing_support::addGeneration2File(contents.baseFiles(), "bin/game.bin", generatedBytes(3000, 6), 3000, objects);
  // The manifest describes bytes that are no zlib stream.
  const std::string garbage(400, 'g');
  auto file = std::make_unique<content_system_base::GameFile>("bin/broken.bin", "");
  const auto hash = hashing::md5StringHasher(garbage);
  file->addChunk("", hash, garbage.size(), "", 900, 0, 0);
  objects[hash.substr(0, 2) + "/" + hash.substr(2, 2) + "/" + hash] = garbage;
  contents.baseFiles().push_back(std::move(file));
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a", .maxFails = 1})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  try {
    retrieve(farm, contents, metrics);
    FAIL() << "the retrieval succeeded";
  } catch (const content_system_base::ConnectionProblemError& error) {
    EXPECT_THAT(error.message(), testing::HasSubstr("Retry count reached due to decompression error"));
  }
}

TEST_F(FileDownloaderTest, AbortEndsTheRetrievalNormallyAndLeavesThePartialFiles) {
  CdnFarm farm(1);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  for (const auto& [path, content] : objects)
    farm.cdn(0).route("GET", "/store/" + productId.str() + "/" + path,
                      [content = content](const RecordedRequest& request) {
                        auto answer = TestBackend::rangeResponse(request, content);
                        answer.delay = 3s;
                        return answer;
                      });
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "slow"})});
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  const auto start = std::chrono::steady_clock::now();
  retrieve(farm, contents, metrics, [&] {
    farm.cdn(0).waitForRequests(1, 10s);
    abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_EQ("<missing>", downloadedFile(folder_.string(), "bin/game.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "bin/game.bin.download"));
}

TEST_F(FileDownloaderTest, NothingIsSentWhilePausedAndTheDownloadFinishesOnceUnpaused) {
  CdnFarm farm(1);
  CdnObjects objects;
  const auto contents = generation2Contents(objects);
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a"})});
  pause_.pause();
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  retrieve(farm, contents, metrics, [&] {
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(0u, farm.cdn(0).requestCount());
    pause_.unpause();
  });
  expectGeneration2Files();
}

}  // namespace
}  // namespace tavrel::content_system::internals
