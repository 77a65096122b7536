#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "content_system/product_contents.h"
#include "content_system/tests/retrieval_backend.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "offline_products/installed_file_detection.h"
#include "offline_products/tests/game_folder_files.h"
#include "tests/support/temporary_root.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::offline_products {
namespace {

namespace files = content_system_base;
using content_system::ProductContents;
using content_system::testing_support::pid;
using fundamentals::PauseSignal;
using testing_support::writeHashDb;

const std::string storedMd5(32, 'a');

class InstalledFileDetection : public ::testing::Test {
protected:
  InstalledFileDetection() { std::filesystem::create_directories(resources()); }

  std::filesystem::path game() const { return root_.path() / "Game.app"; }
  std::filesystem::path support() const { return root_.path() / "support"; }
  std::filesystem::path global() const { return root_.path() / "global"; }
  std::filesystem::path resources() const { return game() / "Contents" / "Resources"; }

  ProductContents detect(const ProductContents& listed, bool ignoreHashDbs = false) {
    return detectInstalledFiles(game().string(), support().string(), global().string(), listed, abort_,
                                PauseSignal::nonPauseable_, ignoreHashDbs);
  }

  static const files::ProductContentFile* find(const files::ProductContentFiles& list, const std::string& path) {
    for (const auto& file : list)
      if (file->installPathFileName() == path) return file.get();
    return nullptr;
  }

  test_support::TemporaryFolder root_;
  fundamentals::AbortSignal abort_;
};

template <typename File, typename... Arguments>
void add(files::ProductContentFiles& list, Arguments&&... arguments) {
  list.push_back(std::make_unique<File>(std::forward<Arguments>(arguments)...));
}

TEST_F(InstalledFileDetection, DescribesPresentFilesByKindWithTheirHashAndOneWholeFileChunk) {
  test_support::writeTextFile(game() / "bin" / "game", "0123456789");
  test_support::writeTextFile(game() / "data" / "empty", "");
  std::filesystem::create_directories(game() / "folder-not-file");
  std::filesystem::create_directories(game() / "maps");
  test_support::writeTextFile(game() / "file-not-folder", "x");
  test_support::writeTextFile(support() / "1" / "readme", "support");
  test_support::writeTextFile(support() / "1" / "setup", "setup");
  test_support::writeTextFile(game() / "dlc" / "pack", "dlc bytes");
  test_support::writeTextFile(global() / "redist" / "lib", "redist");
  // The database is trusted for game files; support files are always hashed.
  writeHashDb(resources() / "zarngame-1.hashdb", 2, {{"bin/game", storedMd5}, {"1/readme", storedMd5}});

  ProductContents listed(pid("1"), 7, 2, std::string("en-US"));
  add<files::GameFile>(listed.baseFiles(), "bin/game", "listed");
  add<files::GameFile>(listed.baseFiles(), "data/empty", "listed");
  add<files::GameFile>(listed.baseFiles(), "missing", "listed");
  add<files::GameFile>(listed.baseFiles(), "folder-not-file", "listed");
  add<files::GameDirectory>(listed.baseFiles(), "maps");
  add<files::GameDirectory>(listed.baseFiles(), "file-not-folder");
  add<files::SymbolicLink>(listed.baseFiles(), "bin/game", "elsewhere");
  add<files::SupportFile>(listed.baseFiles(), "readme", "listed");
  auto executable = std::make_unique<files::ExecutableSupportFile>("setup", "listed", "--quiet");
  executable->attributes.hidden = true;
  listed.baseFiles().push_back(std::move(executable));
  add<files::GameFile>(listed.dlcs()[pid("2")], "dlc/pack", "listed");
  auto& redist = listed.dependencies().emplace_back("Redist");
  redist.global = true;
  redist.push_back(std::make_unique<files::DependencyFile>("redist/lib", "listed"));
  redist.push_back(std::make_unique<files::DependencyFile>("redist/absent", "listed"));

  const auto detected = detect(listed);
  EXPECT_EQ(detected.productId(), pid("1"));
  EXPECT_EQ(detected.buildId(), 7u);
  EXPECT_EQ(detected.filesCount(), 7u);

  const auto* game = dynamic_cast<const files::GameFile*>(find(detected.baseFiles(), "bin/game"));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->md5(), storedMd5);
  ASSERT_EQ(game->chunks().size(), 1u);
  EXPECT_EQ(game->chunks()[0].size, 10u);
  EXPECT_EQ(game->chunks()[0].compressedSize, 10u);
  EXPECT_EQ(game->chunks()[0].hash, storedMd5);
  EXPECT_EQ(game->chunks()[0].offsetInInstallLocation, 0u);
  EXPECT_EQ(game->chunks()[0].downloadUrl, "");

  const auto* empty = dynamic_cast<const files::GameFile*>(find(detected.baseFiles(), "data/empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->md5(), hashing::md5StringHasher(""));
  EXPECT_TRUE(empty->chunks().empty());

  EXPECT_EQ(find(detected.baseFiles(), "missing"), nullptr);
  EXPECT_EQ(find(detected.baseFiles(), "folder-not-file"), nullptr);
  EXPECT_EQ(find(detected.baseFiles(), "file-not-folder"), nullptr);
  EXPECT_NE(dynamic_cast<const files::GameDirectory*>(find(detected.baseFiles(), "maps")), nullptr);

  const auto* readme = dynamic_cast<const files::SupportFile*>(find(detected.baseFiles(), "readme"));
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->md5(), hashing::md5StringHasher("support"));
  const auto* setup = dynamic_cast<const files::ExecutableSupportFile*>(find(detected.baseFiles(), "setup"));
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->arguments(), "--quiet");
  EXPECT_TRUE(setup->attributes.hidden);

  ASSERT_EQ(detected.dlcs().count(pid("2")), 1u);
  EXPECT_EQ(detected.dlcs().at(pid("2")).at(0)->md5(), hashing::md5StringHasher("dlc bytes"));

  ASSERT_EQ(detected.dependencies().size(), 1u);
  const auto& dependency = detected.dependencies()[0];
  EXPECT_EQ(dependency.name(), "Redist");
  EXPECT_TRUE(dependency.isGlobal());
  ASSERT_EQ(dependency.size(), 1u);
  const auto* lib = dynamic_cast<const files::DependencyFile*>(dependency[0].get());
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->md5(), hashing::md5StringHasher("redist"));
  EXPECT_EQ(lib->sha256, hashing::sha256StringHasher("redist"));
}

TEST_F(InstalledFileDetection, IgnoringHashDatabasesHashesEveryFile) {
  test_support::writeTextFile(game() / "bin" / "game", "bytes");
  writeHashDb(resources() / "zarngame-1.hashdb", 1, {{"bin/game", storedMd5}});
  ProductContents listed(pid("1"), 7, 2, fundamentals::nullopt);
  add<files::GameFile>(listed.baseFiles(), "bin/game", "listed");

  EXPECT_EQ(detect(listed, true).baseFiles().at(0)->md5(), hashing::md5StringHasher("bytes"));
  EXPECT_EQ(detect(listed, false).baseFiles().at(0)->md5(), storedMd5);
}

TEST_F(InstalledFileDetection, AbortAndUnknownKindsAndDuplicatesStopTheDetection) {
  test_support::writeTextFile(game() / "bin" / "game", "bytes");
  ProductContents listed(pid("1"), 7, 2, fundamentals::nullopt);
  add<files::GameFile>(listed.baseFiles(), "bin/game", "listed");

  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_EQ(detect(listed).filesCount(), 0u);
  abort_.reset();

  add<files::GameFile>(listed.baseFiles(), "bin/game", "again");
  EXPECT_THAT(test_support::messageOf<error_handling::TracedError>([&] { detect(listed); }),
              testing::HasSubstr("Detected duplicate file for product 1"));

  ProductContents withExtra(pid("1"), 7, 2, fundamentals::nullopt);
  test_support::writeTextFile(global() / "manual.pdf", "pdf");
  add<files::ExtraFile>(withExtra.baseFiles(), "manual.pdf", "listed");
  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>([&] { detect(withExtra); }),
            "Unsupported file type: manual.pdf");
}

TEST_F(InstalledFileDetection, WaitsWhilePausedAndStopsWhenAbortedMeanwhile) {
  test_support::writeTextFile(game() / "bin" / "game", "bytes");
  ProductContents listed(pid("1"), 7, 2, fundamentals::nullopt);
  add<files::GameFile>(listed.baseFiles(), "bin/game", "listed");
  PauseSignal pause;
  pause.pause();
  std::thread aborter([this] { abort_.signal(fundamentals::AbortReason::ClientShutdown); });
  const auto detected =
      detectInstalledFiles(game().string(), support().string(), global().string(), listed, abort_, pause, false);
  aborter.join();
  EXPECT_EQ(detected.filesCount(), 0u);
}

class SingleProductImportTest : public InstalledFileDetection {
protected:
  // Build 9 of product 1 listing seven game files.
  SingleProductImportTest() {
    const auto depot = server_.publishDepot(paths_);
    const auto manifest = server_.publishManifest(
        R"({"baseProductId": "1", "installDirectory": "Game", "products": [{"productId": "1", "name": "Game"}],
            "depots": [)" +
        content_system::testing_support::RetrievalBackend::productDepot("1", depot, R"(["en-US"])") + "]}");
    server_.serveBuilds("1", {server_.build(9, manifest)});
  }

  void placeFiles(std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) test_support::writeTextFile(game() / paths_[index], "x");
  }

  bool verify(fundamentals::Optional<std::uint64_t>& buildId) {
    return http::testing_support::runOffMainThread([&] {
      return SingleProductImport(server_.manager(), abort_)
          .verifyLocation(game().string(), pid("1"), fundamentals::language::Language("en-US"), buildId, access_);
    });
  }

  std::vector<std::string> paths_{"a", "b", "c", "d", "e", "f", "g"};
  content_system::testing_support::RetrievalBackend server_;
  content_system::testing_support::NoAdvancedAccess access_;
};

TEST_F(SingleProductImportTest, RecognisesTheProductByFivePresentFiles) {
  fundamentals::Optional<std::uint64_t> buildId;
  placeFiles(4);
  EXPECT_FALSE(verify(buildId));
  EXPECT_EQ(buildId, fundamentals::nullopt);

  placeFiles(5);
  EXPECT_TRUE(verify(buildId));
  EXPECT_EQ(buildId, 9u);
}

TEST_F(SingleProductImportTest, AnAbortedCheckRecognisesNothing) {
  placeFiles(7);
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  fundamentals::Optional<std::uint64_t> buildId;
  EXPECT_FALSE(verify(buildId));
  EXPECT_EQ(buildId, fundamentals::nullopt);
}

}  // namespace
}  // namespace tavrel::offline_products
