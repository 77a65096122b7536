// Detecting the installed files of a 20,000-file game: without hash databases against raw MD5 of
// the same files, and with them (their import included) against detection without them, in the
// same run, each the best of three; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "offline_products/installed_file_detection.h"
#include "offline_products/tests/game_folder_files.h"
#include "tests/support/temporary_root.h"

namespace tavrel::offline_products {
namespace {

namespace fs = std::filesystem;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int folderCount = 200;
constexpr int filesPerFolder = 100;
constexpr std::size_t fileSize = 2048;

// The best of three runs, which leaves out most of the noise of a loaded machine.
Milliseconds timed(const std::function<void()>& work) {
  Milliseconds best = Milliseconds::max();
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min<Milliseconds>(best, std::chrono::steady_clock::now() - start);
  }
  return best;
}

TEST(DetectionBenchmark, DetectingFilesWithAndWithoutHashDatabases) {
  testing_support::GameFolder game;
  std::vector<std::string> paths;
  for (int folder = 0; folder < folderCount; ++folder) {
    for (int file = 0; file < filesPerFolder; ++file) {
      paths.push_back("data/" + std::to_string(folder) + "/file" + std::to_string(file) + ".pak");
      std::string bytes(fileSize, static_cast<char>('a' + file % 26));
      bytes.replace(0, paths.back().size(), paths.back());
      test_support::writeTextFile(game.path() / paths.back(), bytes);
    }
  }

  std::vector<std::pair<std::string, std::string>> hashes;
  const auto hashing = timed([&] {
    hashes.clear();
    for (const auto& path : paths) {
      hashes.emplace_back(path, hashing::md5FileHasher(file_system::Path((game.path() / path).string()),
                                                       fundamentals::AbortSignal::nonAbortable_));
    }
  });

  content_system::ProductContents listed(fundamentals::ProductId("42"), 1, 2, fundamentals::nullopt);
  for (const auto& [path, md5] : hashes) {
    listed.addGameContent(listed.productId(), std::make_unique<content_system_base::GameFile>(path, md5));
  }
  const auto detect = [&](bool ignoreHashDbs) {
    return detectInstalledFiles(game.string(), (game.path() / "support").string(), "", listed,
                                fundamentals::AbortSignal::nonAbortable_, fundamentals::PauseSignal::nonPauseable_,
                                ignoreHashDbs);
  };

  std::size_t detectedWithout = 0;
  const auto withoutHashDbs = timed([&] { detectedWithout = detect(true).filesCount(); });

  testing_support::writeHashDb(game.resources() / "zarngame-42.hashdb", static_cast<std::int32_t>(hashes.size()),
                               hashes);
  std::size_t detectedWith = 0;
  const auto withHashDbs = timed([&] { detectedWith = detect(false).filesCount(); });

  ASSERT_EQ(detectedWithout, paths.size());
  ASSERT_EQ(detectedWith, paths.size());
  std::cout << "raw MD5 of " << paths.size() << " files of " << fileSize << " bytes: " << hashing.count() << " ms\n"
            << "detection without hash databases: " << withoutHashDbs.count() << " ms\n"
            << "detection with a hash database, its import included: " << withHashDbs.count() << " ms\n"
            << "ratio detection without hash databases / raw MD5: " << withoutHashDbs.count() / hashing.count() << "\n"
            << "ratio detection with / without hash databases: " << withHashDbs.count() / withoutHashDbs.count()
            << "\n";
}

}  // namespace
}  // namespace tavrel::offline_products
