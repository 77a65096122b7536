#include "content_system/files_allocator.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "content_system/product_contents.h"
#include "content_system_base/content_system_errors.h"
#include "file_system/directory_listing.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system::internals {
namespace {

using content_system_base::GameFile;
using content_system_base::OutOfDiskSpaceError;

const fundamentals::ProductId allocatedProductId(std::string("1300000001"));
const fundamentals::ProductId allocatedDlcId(std::string("1300000002"));

std::unique_ptr<GameFile> fileOfSize(const std::string& path, std::uint64_t size) {
  auto file = std::make_unique<GameFile>(path, "");
  if (size > 0) file->addChunk("", "hash", size / 2 + 1, "", size, 0, 0);
  return file;
}

class FilesAllocatorTest : public testing::Test {
protected:
  std::vector<float> allocate(const ProductContents& contents, const std::string& folder) {
    FilesAllocator allocator(allocatedProductId, folder, abort_, pause_);
    std::vector<float> progress;
    QObject::connect(&allocator, &FilesAllocator::progressEvent, [&](const ProgressUpdate& update) {
      EXPECT_EQ(scheduling::ProductOperationPhase::AllocatingDiskSpace, update.phase);
      progress.push_back(update.progress);
    });
    allocator.allocateAll(contents);
    return progress;
  }
  std::uintmax_t sizeOf(const std::string& path) const { return std::filesystem::file_size(folder_.path() / path); }

  test_support::TemporaryFolder folder_;
  fundamentals::AbortSignal abort_;
  fundamentals::PauseSignal pause_;
};

TEST_F(FilesAllocatorTest, MissingPartialFilesAreMadeAtFullSizeAndPresentOnesKept) {
  ProductContents contents(allocatedProductId, 1, 2, fundamentals::nullopt);
  contents.baseFiles().push_back(fileOfSize("done.bin", 3000));
  contents.baseFiles().push_back(fileOfSize("wrong.bin", 5000));
  contents.baseFiles().push_back(fileOfSize("bin/new.bin", 7000));
  auto packed = fileOfSize("packed.txt", 10);
  packed->setSfcReference({"container", 0, 10});
  contents.baseFiles().push_back(std::move(packed));
  contents.addGameContent(allocatedDlcId, fileOfSize("dlc.bin", 100));
  content_system_base::ZarnSuppliedDependency dependency("redist");
  dependency.push_back(fileOfSize("redist.bin", 200));
  contents.dependencies().push_back(std::move(dependency));
  test_support::writeTextFile(folder_.path() / "done.bin", std::string(3000, 'd'));
  test_support::writeTextFile(folder_.path() / "wrong.bin.download", "short");

  FilesAllocator allocator(allocatedProductId, folder_.string(), abort_, pause_);
  // Complete files and every dependency count as present.
  EXPECT_EQ(3200u, allocator.calculateAlreadyAllocatedOrCompletedBytes(contents));

  const auto progress = allocate(contents, folder_.string());
  EXPECT_EQ((std::vector<float>{0.0f, 1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6}), progress);
  EXPECT_EQ(5000u, sizeOf("wrong.bin.download"));
  EXPECT_EQ(7000u, sizeOf("bin/new.bin.download"));
  EXPECT_EQ(100u, sizeOf("dlc.bin.download"));
  EXPECT_EQ(200u, sizeOf("redist.bin.download"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "done.bin.download"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "packed.txt.download"));
  EXPECT_TRUE(
      allocator.fileAppearsAllocated(allocatedProductId, static_cast<const GameFile&>(*contents.baseFiles()[2])));
  EXPECT_TRUE(
      allocator.fileAppearsComplete(allocatedProductId, static_cast<const GameFile&>(*contents.baseFiles()[0])));

  // A second pass finds everything in place.
  EXPECT_EQ((std::vector<float>{0.0f}), allocate(contents, folder_.string()));
}

TEST_F(FilesAllocatorTest, TooLittleSpaceIsReportedBeforeAnythingIsMade) {
  const auto free = file_system::freeSpaceForPath(folder_.string());
  ASSERT_GT(free, 0u);
  ProductContents contents(allocatedProductId, 1, 2, fundamentals::nullopt);
  contents.baseFiles().push_back(fileOfSize("small.bin", 10));
  contents.baseFiles().push_back(fileOfSize("huge.bin", free + (1ull << 30)));
  try {
    allocate(contents, folder_.string());
    FAIL() << "no error";
  } catch (const OutOfDiskSpaceError& error) {
    EXPECT_EQ("Not enough disk space for downloading.", error.message());
    EXPECT_EQ(free + (1ull << 30) + 10, error.requiredBytes());
    EXPECT_GT(error.availableBytes(), 0u);
    EXPECT_FALSE(error.deviceName().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "small.bin.download"));
}

// A folder whose volume cannot be asked gives 0 bytes free, which is enough for nothing.
TEST_F(FilesAllocatorTest, ARetrievalThatNeedsNoBytesSkipsTheFreeSpaceCheck) {
  const std::string unanswerable = "relative/folder/that/is/not/there";
  ASSERT_EQ(0u, file_system::freeSpaceForPath(unanswerable));
  ProductContents contents(allocatedProductId, 1, 2, fundamentals::nullopt);
  EXPECT_EQ((std::vector<float>{0.0f}), allocate(contents, unanswerable));
  contents.baseFiles().push_back(fileOfSize("a.bin", 10));
  EXPECT_THROW(allocate(contents, unanswerable), OutOfDiskSpaceError);
}

TEST_F(FilesAllocatorTest, AnAbortedAllocationMakesNothingAndRaisesNothing) {
  ProductContents contents(allocatedProductId, 1, 2, fundamentals::nullopt);
  contents.baseFiles().push_back(fileOfSize("a.bin", 10));
  abort_.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_EQ((std::vector<float>{0.0f}), allocate(contents, folder_.string()));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "a.bin.download"));
}

}  // namespace
}  // namespace tavrel::content_system::internals
