// Content retrieval figures: a 100,000-item depot manifest fetched and parsed into content files,
// beside the raw MD5 + inflate of its bytes in the same run; and the download list of an update of
// 100,000 files with 10,000 diff patches, in files per second. Run with `ctest -L bench`.

#include <chrono>
#include <iostream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "content_system/depot.h"
#include "content_system/generation2_manifests.h"
#include "content_system/required_download.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system/tests/retrieval_test_files.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"

namespace tavrel::content_system::internals {
namespace {

using RetrievalSeconds = std::chrono::duration<double>;

constexpr std::size_t retrievalItemCount = 100'000;
constexpr std::size_t retrievalPatchCount = 10'000;

std::string benchmarkMd5(std::size_t index, char kind) { return fmt::format("{}{:031x}", kind, index); }

// A compressed depot manifest of game files (or diff patches of the first `count` files).
std::string benchmarkDepotManifest(std::size_t count, bool patches) {
  std::string items;
  items.reserve(count * 220);
  for (std::size_t index = 0; index < count; ++index) {
    if (index) items += ',';
    const auto chunk = fmt::format(R"({{"md5": "{}", "size": 1000, "compressedMd5": "{}", "compressedSize": 600}})",
                                   benchmarkMd5(index, patches ? 'p' : 'n'), benchmarkMd5(index, 'c'));
    if (patches) {
      items += fmt::format(R"({{"type": "DepotDiff", "md5": "{}", "md5_source": "{}", "path_source": "data/file{}",
                              "md5_target": "{}", "path_target": "data/file{}", "chunks": [{}]}})",
                           benchmarkMd5(index, 'p'), benchmarkMd5(index, 'o'), index, benchmarkMd5(index, 'n'), index,
                           chunk);
    } else {
      items += fmt::format(R"({{"type": "DepotFile", "path": "data/file{}", "flags": ["executable"], "chunks": [{}]}})",
                           index, chunk);
    }
  }
  return compression::compress(R"({"depot": {"items": [)" + items + "]}}");
}

std::string publishBenchmarkManifest(testing_support::CdnFarm& farm, const std::string& bytes) {
  const auto md5 = hashing::md5StringHasher(bytes);
  farm.contentSystem().route("GET", "/cdn/" + md5.substr(0, 2) + "/" + md5.substr(2, 2) + "/" + md5,
                             test_support::CannedResponse{.body = bytes});
  return md5;
}

ProductDepot benchmarkDepot(const std::string& md5) {
  return ProductDepot(*json::Object::parse(R"({"productId": "1", "size": 1, "manifest": ")" + md5 +
                                           R"(", "os": ["osx"], "osBitness": ["64"], "languages": ["*"]})"));
}

TEST(RetrievalBenchmark, DepotManifestParsingAgainstRawMd5AndInflate) {
  testing_support::CdnFarm farm(0);
  const auto bytes = benchmarkDepotManifest(retrievalItemCount, false);
  const auto md5 = publishBenchmarkManifest(farm, bytes);
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;

  auto start = std::chrono::steady_clock::now();
  const auto inflated = compression::decompress(bytes);
  EXPECT_EQ(md5, hashing::md5StringHasher(bytes));
  const RetrievalSeconds raw = std::chrono::steady_clock::now() - start;

  ProductContents contents(testing_support::pid("1"), 5, 2, fundamentals::nullopt);
  start = std::chrono::steady_clock::now();
  http::testing_support::runOffMainThread([&] {
    generation2::fetchAndParseDepotFile(
        farm.manager(), abort, pause, benchmarkDepot(md5), farm.contentSystem().url("/cdn"), {}, contents,
        content_system_base::generation2::ProductContentFileType::Game, fundamentals::nullopt);
    return 0;
  });
  const RetrievalSeconds parsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(retrievalItemCount, contents.baseFiles().size());
  std::cout << fmt::format(
      "depot manifest: {} items, {} compressed / {} inflated bytes; fetch+parse {:.3f} s, raw "
      "MD5+inflate {:.3f} s, ratio {:.1f}\n",
      retrievalItemCount, bytes.size(), inflated.size(), parsed.count(), raw.count(), parsed.count() / raw.count());
}

TEST(RetrievalBenchmark, UpdateDownloadListWithDiffPatches) {
  testing_support::CdnFarm farm(0);
  const auto patchDepot = publishBenchmarkManifest(farm, benchmarkDepotManifest(retrievalPatchCount, true));
  farm.contentSystem().route("GET", "/cdn/aa/bb/aabbcc",
                             test_support::CannedResponse{
                                 .body = compression::compress(
                                     R"({"baseProductId": "1", "products": [], "buildId_source": 4, "buildId_target": 5,
                                           "algorithm": "xdelta3", "depots": [{"productId": "1", "size": 1, "manifest": ")" +
                                     patchDepot + R"(", "os": ["osx"], "osBitness": ["64"], "languages": ["*"]}]})")});
  farm.contentSystem().route(
      "GET", "/products/1/patches",
      test_support::CannedResponse{.body = R"({"id": "x", "from_build_id": 4, "to_build_id": 5, "link": ")" +
                                           farm.contentSystem().url("/cdn/aa/bb/aabbcc") + R"("})"});
  ProductContents installed(testing_support::pid("1"), 4, 2, std::string("en-US"));
  ProductContents target(testing_support::pid("1"), 5, 2, std::string("en-US"));
  for (std::size_t index = 0; index < retrievalItemCount; ++index) {
    const auto path = fmt::format("data/file{}", index);
    // Half the files are unchanged; the first 10,000 changed ones have patches.
    const bool changed = index < retrievalPatchCount || index % 2 == 0;
    installed.addGameContent(testing_support::pid("1"), testing_support::gameFile(path, benchmarkMd5(index, 'o')));
    target.addGameContent(
        testing_support::pid("1"),
        testing_support::gameFile(path, changed ? benchmarkMd5(index, 'n') : benchmarkMd5(index, 'o')));
  }
  fundamentals::AbortSignal abort;
  fundamentals::PauseSignal pause;
  const auto start = std::chrono::steady_clock::now();
  const auto download = http::testing_support::runOffMainThread([&] {
    return requiredDownload(installed, true, BuildSelectionStrategy::Update, testing_support::pid("1"),
                            fundamentals::language::Language("en-US"), {}, target, abort, pause, farm.manager());
  });
  const RetrievalSeconds elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(retrievalItemCount / 2 + retrievalPatchCount / 2 + retrievalPatchCount, download.baseFiles().size());
  std::cout << fmt::format("requiredDownload: {} files, {} diff patches, {:.3f} s, {:.0f} files/s\n",
                           retrievalItemCount, retrievalPatchCount, elapsed.count(),
                           retrievalItemCount / elapsed.count());
}

}  // namespace
}  // namespace tavrel::content_system::internals
