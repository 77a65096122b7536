#include "content_system/download_progress.h"

#include <sstream>

#include <gtest/gtest.h>

#include "content_system_base/content_files.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::DiffPatchFile;
using content_system_base::GameFile;
using scheduling::ProductOperationPhase;

GameFile progressFile(std::uint64_t compressed, std::uint64_t size) {
  GameFile file("f", "");
  file.addChunk("", "", compressed, "", size, 0, 0);
  return file;
}

TEST(FileDownloaderProgressTest, DownloadAndHashingAreWeightedAndSaturate) {
  FileDownloaderProgress progress(0.55f);
  EXPECT_EQ(0.0f, progress.calculate().progress);
  progress.addFile(progressFile(100, 300), RequestedFileAction::Download);
  progress.addFile(progressFile(50, 80), RequestedFileAction::Skip);
  EXPECT_EQ(300u, progress.totalUncompressedSize());
  EXPECT_EQ(100u, progress.totalDownloadSize());
  progress.successfulDownload(60);
  progress.successfulHashing(20);
  auto update = progress.calculate();
  EXPECT_FLOAT_EQ(0.38f, update.progress);
  EXPECT_EQ(0.0f, update.patchingProgress);
  EXPECT_EQ(ProductOperationPhase::DownloadingFiles, progress.phase());

  progress.successfulDownload(1000);
  progress.successfulHashing(1000);
  EXPECT_FLOAT_EQ(1.0f, progress.calculate().progress);
  progress.failedDownload(5000);
  EXPECT_FLOAT_EQ(0.55f, progress.calculate().progress);
  std::ostringstream text;
  text << progress;
  EXPECT_EQ(
      "Total download=100, downloaded=0, hashed=100 | Total patch=0, patched=0, verified=0 | Hashing factor=0.55 | "
      "Download progress=0.55, patching progress=0, verification progress=0",
      text.str());
}

TEST(FileDownloaderProgressTest, PatchesMoveThePhaseOnAndCompleteFilesCountAsDone) {
  FileDownloaderProgress progress(0.55f);
  const auto complete = progressFile(40, 90);
  DiffPatchFile patch("p.delta", "", "source", "target", "target-md5",
                      content_system_base::DiffPatchAlgorithm::Xdelta3);
  patch.addChunk("", "", 10, "", 20, 0, 0);
  progress.addFile(complete, RequestedFileAction::SeemsComplete);
  progress.addFile(patch, RequestedFileAction::ApplyDiffPatchFromSfc);
  EXPECT_EQ(ProductOperationPhase::ApplyingDiffPatches, progress.phase());
  progress.successfulPatching(10);
  EXPECT_EQ(ProductOperationPhase::VerifyingPatchedFiles, progress.phase());
  progress.successfulVerification(4);
  const auto update = progress.calculate();
  EXPECT_FLOAT_EQ(1.0f, update.progress);
  EXPECT_FLOAT_EQ(1.0f, update.patchingProgress);
  EXPECT_FLOAT_EQ(0.4f, update.verificationProgress);
  progress.failedPatching(10, 10);
  EXPECT_EQ(0u, progress.totalDiffPatchSize());
  EXPECT_THROW(progress.addFile(complete, static_cast<RequestedFileAction>(11)), std::logic_error);
}

}  // namespace
}  // namespace tavrel::content_system::internals
