// Diff patches applied during a download, with the whole target as fallback, and small-files
// containers unpacked; patches are made by the system's xdelta3 program.
#include <filesystem>
#include <mutex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_metrics.h"
#include "content_system/diff_patcher.h"
#include "content_system/file_downloader.h"
#include "content_system/small_files_container.h"
#include "content_system/tests/content_download_fixture.h"
#include "content_system_base/content_files.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/pause_signal.h"
#include "hashing/hashing.h"
#include "http/tests/http_test_support.h"
#include "problem_reporter/problem_reporter.h"
#include "tests/support/temporary_root.h"
#include "tests/support/xdelta3_patches.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::DiffPatchAlgorithm;
using content_system_base::DiffPatchFile;
using content_system_base::GameFile;
using content_system_base::SmallFilesContainer;
using testing::HasSubstr;
using testing_support::CdnFarm;
using testing_support::CdnObjects;
using testing_support::downloadedFile;

[[maybe_unused]] const bool qtForPatchTests = http::testing_support::startQtApplicationBeforeTests();

const fundamentals::ProductId patchedProductId(std::string("1480000002"));

// Object paths of a file's chunks as the CDN serves them.
std::set<std::string> objectPaths(const content_system_base::PhysicalFile& file) {
  std::set<std::string> paths;
  for (const auto& chunk : file.chunks()) {
    const auto& hash = chunk.compressedHash;
    paths.insert("/store/" + patchedProductId.str() + "/" + hash.substr(0, 2) + "/" + hash.substr(2, 2) + "/" + hash);
  }
  return paths;
}

class DiffPatchDownloadTest : public testing::Test {
protected:
  std::filesystem::path installed() const { return folder_.path() / "installed"; }
  std::string download() const { return folder_.string() + "/download"; }

  // The target as a file of the new build that the patch produces, its chunks on the CDN.
  GameFile& addTarget(ProductContents& contents, const std::string& path, const std::string& bytes,
                      std::size_t chunkSize) {
    testing_support::addGeneration2File(contents.baseFiles(), path, bytes, chunkSize, objects_);
    auto& target = dynamic_cast<GameFile&>(*contents.baseFiles().back());
    target.diffPatchHash = "patch";
    return target;
  }
  DiffPatchFile& addPatch(content_system_base::ProductContentFiles& files, const std::string& path,
                          const std::string& source, const std::string& target, const std::string& targetHash,
                          const std::string& bytes, std::size_t chunkSize, CdnObjects& objects) {
    auto patch = std::make_unique<DiffPatchFile>(path, hashing::md5StringHasher(bytes), source, target, targetHash,
                                                 DiffPatchAlgorithm::Xdelta3);
    testing_support::addGeneration2Chunks(*patch, bytes, chunkSize, objects);
    files.push_back(std::move(patch));
    return dynamic_cast<DiffPatchFile&>(*files.back());
  }

  void retrieve(CdnFarm& farm, const ProductContents& contents) {
    farm.publish(patchedProductId.str(), objects_);
    farm.answerSecureLinks(patchedProductId.str(), {farm.urlEntry(0, patchedProductId.str(), {.name = "edge"})});
    http::testing_support::runOffMainThread([&] {
      DiffPatcher patcher(pause_, abort_);
      FileDownloader downloader(patchedProductId, contents.buildId(), download(), farm.manager(), abort_, pause_,
                                installed().string(), &patcher, 0.55f);
      QObject::connect(&downloader, &FileDownloader::progressEvent,
                       [this](const ProgressUpdate& update) { updates_.push_back(update); });
      QObject::connect(&downloader, &FileDownloader::downloadSizesCalculationEvent,
                       [this](std::uint64_t total, std::uint64_t download, std::uint64_t patches) {
                         sizes_ = {total, download, patches};
                       });
      auto metrics = CdnMetrics::empty(fundamentals::stdChronoClock<std::chrono::steady_clock>);
      downloader.retrieve(contents, metrics);
      return 0;
    });
  }

  std::vector<std::string> failureDetails() {
    std::lock_guard lock(reports_->mutex);
    std::vector<std::string> details;
    for (const auto& report : reports_->reports)
      if (report.problemType == "Diff-Patch-Failed") details.push_back(report.preface);
    return details;
  }

  std::size_t requestsFor(CdnFarm& farm, const std::set<std::string>& paths) const {
    std::size_t count = 0;
    for (const auto& request : farm.cdn(0).requests()) count += paths.count(request.path);
    return count;
  }

  test_support::TemporaryFolder folder_;
  CdnObjects objects_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
  std::vector<ProgressUpdate> updates_;
  std::vector<std::uint64_t> sizes_;
  testing_support::RecordedReports recorded_;
  std::shared_ptr<testing_support::RecordingTransport> reports_ = recorded_.transport;
};

// A patch of exactly 8 MiB: the decoder's input ends on a piece boundary.
TEST_F(DiffPatchDownloadTest, AnExactly8MiBPatchTurnsTheInstalledFileIntoTheTargetWithoutRequestingIt) {
  const auto source = installed() / "bin/game.bin";
  test_support::writeBinaryFile(source, test_support::patternBytes(3 << 20, 5));
  const auto work = folder_.path() / "work";
  std::filesystem::create_directories(work);
  const auto target = test_support::makeXdelta3PatchOfSize(source, work / "new", work / "patch", 8 << 20);
  const auto patchBytes = test_support::readTextFile(work / "patch");
  ASSERT_EQ(8u << 20, patchBytes.size());

  ProductContents contents(patchedProductId, 9, 2, fundamentals::nullopt);
  const auto& targetFile = addTarget(contents, "bin/game.bin", target, 1 << 20);
  const auto& patch = addPatch(contents.baseFiles(), "patches/bin/game.bin.delta", "bin/game.bin", "bin/game.bin",
                               hashing::md5StringHasher(target), patchBytes, 1 << 20, objects_);
  CdnFarm farm(1);
  retrieve(farm, contents);

  EXPECT_TRUE(downloadedFile(download(), "bin/game.bin") == target);
  EXPECT_FALSE(std::filesystem::exists(download() + "/bin/game.bin.download"));
  EXPECT_EQ(0u, requestsFor(farm, objectPaths(targetFile)));
  EXPECT_EQ(patch.chunks().size(), requestsFor(farm, objectPaths(patch)));
  EXPECT_TRUE(failureDetails().empty());
  EXPECT_EQ((std::vector<std::uint64_t>{patch.fileSize(), patch.compressedFileSize(), patch.compressedFileSize()}),
            sizes_);
  ASSERT_FALSE(updates_.empty());
  EXPECT_FLOAT_EQ(1.0f, updates_.back().patchingProgress);
  EXPECT_FLOAT_EQ(1.0f, updates_.back().verificationProgress);
}

// Whatever goes wrong with a patch, its whole target is downloaded instead and the failure reported.
TEST_F(DiffPatchDownloadTest, APatchThatFailsIsReplacedByTheWholeTarget) {
  struct Case {
    const char* name;
    std::string sourcePath;
    bool wrongTargetHash;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"wrong result", "data/a.pak", true, "Expected and actual hashes don't match."},
      {"missing source", "data/missing.pak", false, "Cannot open file"},
      {"source outside the installation", "../outside.pak", false, "leaves the installation folder"},
      {"absolute source", (std::filesystem::temp_directory_path() / "outside.pak").string(), false,
       "leaves the installation folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    objects_.clear();
    {
      std::lock_guard lock(reports_->mutex);
      reports_->reports.clear();
    }
    std::filesystem::remove_all(download());
    const auto old = test_support::patternBytes(100000, 1);
    test_support::writeBinaryFile(installed() / "data/a.pak", old);
    test_support::writeBinaryFile(folder_.path() / "outside.pak", old);
    auto target = old.substr(0, 60000) + test_support::patternBytes(70000, 2);
    test_support::writeBinaryFile(folder_.path() / "work/new", target);
    test_support::makeXdelta3Patch(installed() / "data/a.pak", folder_.path() / "work/new",
                                   folder_.path() / "work/patch");

    ProductContents contents(patchedProductId, 9, 2, fundamentals::nullopt);
    const auto& targetFile = addTarget(contents, "data/a.pak", target, 32768);
    const auto& patch = addPatch(contents.baseFiles(), "patches/a.delta", c.sourcePath, "data/a.pak",
                                 c.wrongTargetHash ? std::string(32, '0') : hashing::md5StringHasher(target),
                                 test_support::readTextFile(folder_.path() / "work/patch"), 32768, objects_);
    CdnFarm farm(1);
    retrieve(farm, contents);

    EXPECT_TRUE(downloadedFile(download(), "data/a.pak") == target);
    EXPECT_EQ(targetFile.chunks().size(), requestsFor(farm, objectPaths(targetFile)));
    const auto details = failureDetails();
    ASSERT_EQ(1u, details.size());
    EXPECT_THAT(details.front(), HasSubstr(c.reason));
    EXPECT_THAT(details.front(), HasSubstr("data/a.pak"));
    // The target joins the download total.
    ASSERT_EQ(3u, sizes_.size());
    EXPECT_EQ(patch.compressedFileSize() + targetFile.compressedFileSize(), sizes_[1]);
  }
}

// Packed files come out of their container; packed patches are then applied in order, and a
// container already complete on disk is unpacked without a request.
TEST_F(DiffPatchDownloadTest, ContainersAreUnpackedAndThePatchesInThemApplied) {
  const auto old = test_support::patternBytes(50000, 3);
  test_support::writeBinaryFile(installed() / "data/b.pak", old);
  const auto target = old.substr(0, 30000) + test_support::patternBytes(40000, 4);
  test_support::writeBinaryFile(folder_.path() / "work/new", target);
  test_support::makeXdelta3Patch(installed() / "data/b.pak", folder_.path() / "work/new",
                                 folder_.path() / "work/patch");
  const auto patchBytes = test_support::readTextFile(folder_.path() / "work/patch");
  const std::string readme = "read me first\n";
  const std::string licence = "licence text\n";

  ProductContents contents(patchedProductId, 9, 2, fundamentals::nullopt);
  const auto& targetFile = addTarget(contents, "data/b.pak", target, 32768);
  // A container of ordinary files, already complete on disk, and one of patches to download.
  const auto plainBytes = readme + licence;
  auto plain = std::make_unique<SmallFilesContainer>("sfc/plain", hashing::md5StringHasher(plainBytes), false);
  CdnObjects unpublished;
  testing_support::addGeneration2Chunks(*plain, plainBytes, 1 << 20, unpublished);
  const auto plainPaths = objectPaths(*plain);
  contents.baseFiles().push_back(std::move(plain));
  test_support::writeBinaryFile(download() + "/sfc/plain", plainBytes);
  auto patches = std::make_unique<SmallFilesContainer>("sfc/patches", hashing::md5StringHasher(patchBytes), true);
  testing_support::addGeneration2Chunks(*patches, patchBytes, 16384, objects_);
  contents.baseFiles().push_back(std::move(patches));
  auto packed = [&](std::unique_ptr<content_system_base::PhysicalFile> file, const std::string& bytes,
                    const std::string& container, std::uint64_t offset) -> content_system_base::PhysicalFile& {
    testing_support::addGeneration2Chunks(*file, bytes, 1 << 20, unpublished);
    file->setSfcReference({hashing::md5StringHasher(container), offset, bytes.size()});
    contents.baseFiles().push_back(std::move(file));
    return dynamic_cast<content_system_base::PhysicalFile&>(*contents.baseFiles().back());
  };
  packed(std::make_unique<GameFile>("docs/readme.txt", hashing::md5StringHasher(readme)), readme, plainBytes, 0);
  packed(std::make_unique<GameFile>("docs/licence.txt", hashing::md5StringHasher(licence)), licence, plainBytes,
         readme.size());
  packed(std::make_unique<DiffPatchFile>("patches/b.delta", hashing::md5StringHasher(patchBytes), "data/b.pak",
                                         "data/b.pak", hashing::md5StringHasher(target), DiffPatchAlgorithm::Xdelta3),
         patchBytes, patchBytes, 0);
  CdnFarm farm(1);
  retrieve(farm, contents);

  EXPECT_EQ(readme, downloadedFile(download(), "docs/readme.txt"));
  EXPECT_EQ(licence, downloadedFile(download(), "docs/licence.txt"));
  EXPECT_TRUE(downloadedFile(download(), "patches/b.delta") == patchBytes);
  EXPECT_TRUE(downloadedFile(download(), "data/b.pak") == target);
  EXPECT_EQ(0u, requestsFor(farm, objectPaths(targetFile)));
  EXPECT_EQ(0u, requestsFor(farm, plainPaths));
  EXPECT_TRUE(failureDetails().empty());
}

// A container on disk that is shorter than what its members claim ends the retrieval.
TEST_F(DiffPatchDownloadTest, AContainerTooShortForItsMembersEndsTheRetrieval) {
  const std::string bytes = "only a few bytes";
  ProductContents contents(patchedProductId, 9, 2, fundamentals::nullopt);
  auto container = std::make_unique<SmallFilesContainer>("sfc/short", hashing::md5StringHasher(bytes), false);
  CdnObjects unpublished;
  testing_support::addGeneration2Chunks(*container, bytes, 1 << 20, unpublished);
  const auto containerMd5 = container->md5();
  contents.baseFiles().push_back(std::move(container));
  test_support::writeBinaryFile(download() + "/sfc/short", bytes);
  auto member = std::make_unique<GameFile>("docs/long.txt", "");
  testing_support::addGeneration2Chunks(*member, std::string(100, 'x'), 1 << 20, unpublished);
  member->setSfcReference({containerMd5, 4, 100});
  contents.baseFiles().push_back(std::move(member));

  CdnFarm farm(1);
  try {
    retrieve(farm, contents);
    ADD_FAILURE() << "the retrieval succeeded";
  } catch (const content_system_base::DiskAccessError& error) {
    EXPECT_EQ("Error while unpacking SFC '" + containerMd5 + "' for product '" + patchedProductId.str() + "'.",
              error.message());
  }
  EXPECT_FALSE(std::filesystem::exists(download() + "/docs/long.txt"));
}

TEST(SmallFilesContainerDownloadSupporter, UnpacksARegisteredContainerOnceAndRefusesAShortOne) {
  test_support::TemporaryFolder folder;
  const std::string bytes = "first|second";
  SmallFilesContainer container("sfc/c", hashing::md5StringHasher(bytes), false);
  test_support::writeBinaryFile(folder.path() / "sfc/c", bytes);
  GameFile first("a/first.txt", "");
  first.setSfcReference({container.md5(), 0, 5});
  GameFile second("b/second.txt", "");
  second.setSfcReference({container.md5(), 6, 6});
  GameFile beyond("c/beyond.txt", "");
  beyond.setSfcReference({container.md5(), 10, 6});

  SmallFilesContainerDownloadSupporter supporter;
  supporter.addToSmallFilesContainer(first);
  supporter.addToSmallFilesContainer(second);
  std::vector<const content_system_base::PhysicalFile*> unpacked;
  supporter.unpack(patchedProductId, container, folder.string(), unpacked);
  EXPECT_EQ((std::vector<const content_system_base::PhysicalFile*>{&first, &second}), unpacked);
  EXPECT_EQ("first", downloadedFile(folder.string(), "a/first.txt"));
  EXPECT_EQ("second", downloadedFile(folder.string(), "b/second.txt"));

  std::filesystem::remove(folder.path() / "a/first.txt");
  unpacked.clear();
  supporter.unpack(patchedProductId, container, folder.string(), unpacked);
  EXPECT_TRUE(unpacked.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "a/first.txt"));

  // A member reaching past the container's end is never written truncated.
  supporter.addToSmallFilesContainer(beyond);
  EXPECT_THROW(supporter.unpack(patchedProductId, container, folder.string(), unpacked),
               content_system_base::DiskAccessError);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "c/beyond.txt"));
  EXPECT_THROW(supporter.addToSmallFilesContainer(GameFile("d/unpacked.txt", "")), fundamentals::BadOptionalAccess);
}

}  // namespace
}  // namespace tavrel::content_system::internals
