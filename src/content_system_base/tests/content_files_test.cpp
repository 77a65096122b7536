#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"

namespace tavrel::content_system_base {
namespace {

std::string addChunkError(PhysicalFile& file, std::uint64_t size, std::uint64_t installOffset) {
  try {
    file.addChunk("", "c", size, "h", size, 0, installOffset);
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  return "";
}

TEST(ContentFilesTest, ChunksFollowEachOtherAndAddUpTheFileSizes) {
  GameFile file("Bin/Game.exe", "md5");
  file.addChunk("", "c1", 7, "h1", 10, 0, 0);
  file.addChunk("", "c2", 5, "h2", 6, 7, 10);
  EXPECT_EQ(16u, file.fileSize());
  EXPECT_EQ(12u, file.compressedFileSize());
  EXPECT_THAT(addChunkError(file, 0, 16),
              ::testing::StartsWith("Zero-sized chunks are not allowed; file: Bin/Game.exe"));
  EXPECT_THAT(addChunkError(file, 3, 15),
              ::testing::StartsWith("Chunks must be added in order - chunk offset must follow previous; file: "));
  EXPECT_EQ(2u, file.chunks().size());
}

TEST(ContentFilesTest, FilesCompareByNormalisedPathKindAndMd5) {
  const GameFile game("Bin\\Game.exe", "a");
  const GameFile sameGame("bin/game.exe", "a");
  const GameFile otherContent("bin/game.exe", "b");
  const SupportFile support("bin/game.exe", "a");
  EXPECT_TRUE(game == sameGame);
  EXPECT_FALSE(game == otherContent);
  EXPECT_TRUE(game.isSamePathAndType(otherContent));
  EXPECT_FALSE(game.isSamePathAndType(support));
}

}  // namespace
}  // namespace tavrel::content_system_base
