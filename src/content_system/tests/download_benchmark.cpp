// Throughput of a whole generation-2 download against the local backend, beside the one-core
// limit of the work every byte needs (MD5 of the compressed chunk, inflating it, MD5 of the
// result); run with `ctest -L bench`.

#include <chrono>
#include <iostream>

#include <gtest/gtest.h>

#include "compression/compression.h"
#include "content_system/cdn_metrics.h"
#include "content_system/file_downloader.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system::internals {
namespace {

using Seconds = std::chrono::duration<double>;

[[maybe_unused]] const bool qtForDownloadBenchmark = http::testing_support::startQtApplicationBeforeTests();

constexpr std::size_t fileSize = 64 * 1048576;
constexpr std::size_t fileCount = 4;
constexpr std::size_t chunkSize = 10 * 1048576;

TEST(DownloadBenchmark, Generation2ProductThroughputAgainstTheOneCoreLimit) {
  testing_support::CdnFarm farm(2);
  const fundamentals::ProductId productId(std::string("1207658924"));
  ProductContents contents(productId, 51, 2, fundamentals::nullopt);
  testing_support::CdnObjects objects;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < fileCount; ++i) {
    files.push_back(testing_support::generatedBytes(fileSize, static_cast<std::uint32_t>(i)));
    testing_support::addGeneration2File(contents.baseFiles(), "data/file" + std::to_string(i), files.back(), chunkSize,
                                        objects);
  }
  farm.publish(productId.str(), objects);
  farm.answerSecureLinks(productId.str(), {farm.urlEntry(0, productId.str(), {.name = "edge-a"}),
                                           farm.urlEntry(1, productId.str(), {.name = "edge-b"})});

  std::uint64_t compressedBytes = 0;
  const auto limitStart = std::chrono::steady_clock::now();
  for (const auto& [path, compressed] : objects) {
    compressedBytes += compressed.size();
    const auto inflated = compression::decompress(compressed);
    EXPECT_FALSE(hashing::md5StringHasher(compressed).empty());
    EXPECT_FALSE(hashing::md5StringHasher(inflated).empty());
  }
  const Seconds limitTime = std::chrono::steady_clock::now() - limitStart;

  test_support::TemporaryFolder folder;
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;
  auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
  const auto start = std::chrono::steady_clock::now();
  http::testing_support::runOffMainThread([&] {
    FileDownloader downloader(productId, 51, folder.string(), farm.manager(), abort, pause, folder.string(), nullptr,
                              0.55f);
    downloader.retrieve(contents, metrics);
    return 0;
  });
  const Seconds downloadTime = std::chrono::steady_clock::now() - start;
  for (std::size_t i = 0; i < fileCount; ++i)
    EXPECT_TRUE(testing_support::downloadedFile(folder.string(), "data/file" + std::to_string(i)) == files[i]);

  const double megabytes = static_cast<double>(fileSize * fileCount) / 1048576.0;
  std::cout << "Product: " << megabytes << " MiB in " << objects.size() << " chunks, "
            << static_cast<double>(compressedBytes) / 1048576.0 << " MiB downloaded\n"
            << "One-core MD5 + inflate + MD5 limit: " << megabytes / limitTime.count() << " MiB/s\n"
            << "Download, verify, inflate and write: " << megabytes / downloadTime.count() << " MiB/s ("
            << limitTime.count() / downloadTime.count() << " of the one-core limit)\n";
}

}  // namespace
}  // namespace tavrel::content_system::internals
