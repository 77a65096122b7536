#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "content_system/diff_patches.h"
#include "content_system/required_download.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system/tests/retrieval_test_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/thrown_message.h"

TAVREL_QT_APPLICATION_FOR_TESTS();

namespace tavrel::content_system::internals {
namespace {

using content_system_base::DiffPatchFile;
using content_system_base::GameFile;
using content_system_base::SmallFilesContainer;
using fundamentals::ProductId;
using fundamentals::language::Language;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::gameFile;
using testing_support::pid;

std::vector<std::string> paths(const content_system_base::ProductContentFiles& files) {
  std::vector<std::string> result;
  for (const auto& file : files) result.push_back(file->installPathFileName());
  return result;
}

ProductContents contents(std::uint64_t buildId) { return ProductContents(pid("1"), buildId, 2, std::string("en-US")); }

class RequiredDownloadTest : public ::testing::Test {
protected:
  ProductContents run(const ProductContents& installed, BuildSelectionStrategy strategy, ProductContents& target,
                      bool diffPatches = false, std::set<ProductId> dlcs = {}) {
    return http::testing_support::runOffMainThread([&] {
      return requiredDownload(installed, diffPatches, strategy, pid("1"), Language("en-US"), dlcs, target, abort_,
                              pause_, farm_.manager());
    });
  }

  testing_support::CdnFarm farm_{0};
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(RequiredDownloadTest, RepairOfAnUnchangedInstallationDownloadsNothing) {
  auto installed = contents(5);
  auto target = contents(5);
  for (auto* side : {&installed, &target}) {
    side->addGameContent(pid("1"), gameFile("a", "m1"));
    side->addGameContent(pid("9"), gameFile("dlc", "m2"));
  }
  EXPECT_TRUE(run(installed, BuildSelectionStrategy::Repair, target, false, {pid("9")}).empty());
}

TEST_F(RequiredDownloadTest, UnrequestedDlcsGoAndLaterGroupsOverrideEarlierFiles) {
  auto target = contents(5);
  target.addGameContent(pid("1"), gameFile("Data/shared.pak", "base"));
  target.addGameContent(pid("1"), gameFile("game", "g"));
  target.addGameContent(pid("7"), gameFile("data/SHARED.pak", "dlc7"));
  target.addGameContent(pid("8"), gameFile("unwanted", "u"));
  const auto download = run(contents(0), BuildSelectionStrategy::Installation, target, false, {pid("7")});
  EXPECT_THAT(paths(download.baseFiles()), ElementsAre("game"));
  ASSERT_EQ(1u, download.dlcs().size());
  EXPECT_THAT(paths(download.dlcs().at(pid("7"))), ElementsAre("data/SHARED.pak"));

  auto dependenciesOnly = contents(5);
  dependenciesOnly.dependencies().emplace_back("MSVC");
  dependenciesOnly.dependencies().back().push_back(gameFile("vc.exe", "v"));
  EXPECT_EQ("There are no depots available for the current Operating System/bitness/language.",
            test_support::messageOf<content_system_base::NotSupported>(
                [&] { run(contents(0), BuildSelectionStrategy::Installation, dependenciesOnly); }));
}

TEST_F(RequiredDownloadTest, MovedFilesAreSkippedOnUpdatesOnlyAndUnreferencedContainersGo) {
  auto installed = contents(4);
  installed.addGameContent(pid("1"), gameFile("old/place", "moved"));
  installed.addGameContent(pid("1"), gameFile("packed", "p", "sfc1"));
  const auto makeTarget = [] {
    auto target = contents(5);
    target.addGameContent(pid("1"), std::make_unique<SmallFilesContainer>("sfc1", "sfc1", false));
    target.addGameContent(pid("1"), gameFile("new/place", "moved"));
    target.addGameContent(pid("1"), gameFile("packed", "p", "sfc1"));
    return target;
  };
  auto updateTarget = makeTarget();
  test_support::LogCapture log;
  const auto update = run(installed, BuildSelectionStrategy::Update, updateTarget);
  EXPECT_TRUE(update.empty());
  EXPECT_THAT(log.lines(), HasSubstr("Removed 1 relocated files from the retrieval list."));
  EXPECT_THAT(log.lines(), HasSubstr("Removed 1 unreferenced SFCs from the download list."));

  auto repairTarget = makeTarget();
  EXPECT_THAT(paths(run(installed, BuildSelectionStrategy::Repair, repairTarget).baseFiles()),
              ElementsAre("new/place"));
}

TEST_F(RequiredDownloadTest, AbortGivesEmptyContents) {
  auto target = contents(5);
  target.addGameContent(pid("1"), gameFile("a", "m"));
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_TRUE(run(contents(0), BuildSelectionStrategy::Installation, target).empty());
}

TEST_F(RequiredDownloadTest, UpdatesFetchAndMergeDiffPatchesOnlyWhenAsked) {
  const std::string diffDepotManifest = compression::compress(std::string(
      R"({"depot": {"items": [{"type": "DepotDiff", "md5": "p1", "md5_source": "old", "path_source": "bin/game",
          "md5_target": "new", "path_target": "bin/game", "chunks": [{"md5": "p1", "size": 1, "compressedMd5": "cp",
          "compressedSize": 1}]}]}})"));
  const auto depotMd5 = hashing::md5StringHasher(diffDepotManifest);
  farm_.contentSystem().route("GET", "/cdn/" + depotMd5.substr(0, 2) + "/" + depotMd5.substr(2, 2) + "/" + depotMd5,
                              test_support::CannedResponse{.body = diffDepotManifest});
  farm_.contentSystem().route(
      "GET", "/cdn/aa/bb/aabbcc",
      test_support::CannedResponse{
          .body = compression::compress(
              R"({"baseProductId": "1", "products": [], "buildId_source": 4, "buildId_target": 5,
                                           "algorithm": "xdelta3", "depots": [{"productId": "1", "size": 1, "manifest": ")" +
              depotMd5 + R"(", "os": ["osx"], "osBitness": ["64"], "languages": ["*"]}]})")});
  farm_.contentSystem().route(
      "GET", "/products/1/patches",
      test_support::CannedResponse{.body = R"({"id": "x", "from_build_id": 4, "to_build_id": 5, "link": ")" +
                                           farm_.contentSystem().url("/cdn/aa/bb/aabbcc") + R"("})"});
  auto installed = contents(4);
  installed.addGameContent(pid("1"), gameFile("bin/game", "old"));
  auto target = contents(5);
  target.addGameContent(pid("1"), gameFile("bin/game", "new"));

  auto withoutPatches = target.clone();
  run(installed, BuildSelectionStrategy::Update, withoutPatches, false);
  EXPECT_TRUE(farm_.contentSystem().requests("/products/1/patches").empty());

  const auto download = run(installed, BuildSelectionStrategy::Update, target, true);
  const auto query = farm_.contentSystem().requests("/products/1/patches").at(0).query;
  EXPECT_THAT(query, HasSubstr("from_build_id=4"));
  EXPECT_THAT(query, HasSubstr("to_build_id=5"));
  EXPECT_THAT(query, HasSubstr("_version=4"));
  ASSERT_EQ(2u, download.baseFiles().size());
  EXPECT_EQ(std::string("p1"), dynamic_cast<const GameFile&>(*download.baseFiles()[0]).diffPatchHash.value_or(""));
  EXPECT_NE(nullptr, dynamic_cast<const DiffPatchFile*>(download.baseFiles()[1].get()));
}

}  // namespace
}  // namespace tavrel::content_system::internals
