#include "content_system/download_state_persistence.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "content_system/sub_chunk_calculator.h"
#include "content_system_base/content_files.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system {
namespace {

using content_system_base::GameFile;
using Bytes = std::vector<std::uint8_t>;

const fundamentals::ProductId stateProductId(std::string("1207658924"));

// A file whose chunks take `compressedSizes` bytes on the CDN (1 KiB sub-chunks in these tests).
GameFile fileWithChunks(const std::vector<std::uint64_t>& compressedSizes, const std::string& name = "bin/game.dat") {
  GameFile file(name, "");
  std::uint64_t offset = 0;
  std::uint64_t installOffset = 0;
  for (const auto size : compressedSizes) {
    file.addChunk("", "hash", size, "", 100, offset, installOffset);
    offset += size;
    installOffset += 100;
  }
  return file;
}

class DownloadStatePersistenceTest : public testing::Test {
protected:
  Bytes stateBytes(const std::string& name = "bin/game.dat") const {
    std::ifstream in(folder_.path() / (name + ".state"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void writeState(const Bytes& bytes, const std::string& name = "bin/game.dat") const {
    std::filesystem::create_directories((folder_.path() / name).parent_path());
    std::ofstream out(folder_.path() / (name + ".state"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  test_support::TemporaryFolder folder_;
  internals::SubChunkCalculator calculator_{1024};
  DownloadStatePersistence states_{stateProductId, folder_.string(), calculator_};
};

// Records of chunks with n = 3, 1 and 2 sub-chunks.
const Bytes freshLayout = {2, 3, 0, 0, 0, /**/ 0, 3, 0, 0, 0, 0, 0, 0, /**/ 0, 1, 0, 0, 0, 0, /**/ 0, 2, 0, 0, 0, 0, 0};

TEST_F(DownloadStatePersistenceTest, RecordsAreWrittenInPlaceInTheByteLayout) {
  const auto file = fileWithChunks({3000, 1000, 2000});
  EXPECT_TRUE(states_.read(stateProductId, file).empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "bin/game.dat.state"));

  states_.persistSubChunk(stateProductId, file, file.chunks()[0], 1);
  auto expected = freshLayout;
  expected[5] = 1;
  expected[11] = 1;
  EXPECT_EQ(expected, stateBytes());

  states_.persistChunk(stateProductId, file, file.chunks()[2]);
  expected[19] = 2;
  EXPECT_EQ(expected, stateBytes());

  // A whole chunk given one sub-chunk goes back to sub-chunk bookkeeping.
  states_.persistSubChunk(stateProductId, file, file.chunks()[2], 0);
  expected[19] = 1;
  expected[24] = 1;
  EXPECT_EQ(expected, stateBytes());

  states_.clearChunk(stateProductId, file, file.chunks()[0]);
  expected[5] = 0;
  expected[11] = 0;
  EXPECT_EQ(expected, stateBytes());

  const auto read = states_.read(stateProductId, file);
  ASSERT_EQ(3u, read.size());
  EXPECT_FALSE(read[0].presentSubChunks);
  EXPECT_TRUE(isSubChunkPresent(read, 2, 2, 0));
  EXPECT_FALSE(isSubChunkPresent(read, 2, 2, 1));
  EXPECT_FALSE(isSubChunkPresent(read, 3, 2, 0));  // another sub-chunk count than recorded
  EXPECT_FALSE(isWholeChunkPresent(read, 2));
  EXPECT_FALSE(isWholeChunkPresent(read, 7));

  states_.removeFile(stateProductId, file);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "bin/game.dat.state"));
  EXPECT_NO_THROW(states_.removeFile(stateProductId, file));
}

TEST_F(DownloadStatePersistenceTest, AFreshPersistenceReadsWhatAnotherOneWrote) {
  const auto file = fileWithChunks({3000, 1000, 0});
  states_.persistChunk(stateProductId, file, file.chunks()[1]);
  states_.persistSubChunk(stateProductId, file, file.chunks()[0], 2);
  EXPECT_EQ(24u, stateBytes().size());  // a chunk of compressed size 0 has a 5-byte record

  DownloadStatePersistence again(stateProductId, folder_.string(), calculator_);
  const auto read = again.read(stateProductId, file);
  EXPECT_TRUE(isWholeChunkPresent(read, 1));
  EXPECT_TRUE(isSubChunkPresent(read, 1, 1, 0));
  EXPECT_TRUE(isSubChunkPresent(read, 3, 0, 2));
  EXPECT_FALSE(isSubChunkPresent(read, 3, 0, 0));
  EXPECT_FALSE(isWholeChunkPresent(read, 2));
}

TEST_F(DownloadStatePersistenceTest, StateFilesThatDoNotFitTheirFileAreRefusedUntouched) {
  const auto file = fileWithChunks({3000, 1000, 2000});
  auto partial = freshLayout;
  partial[5] = 1;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
    bool writerRefused = true;
  };
  auto version3 = freshLayout;
  version3[0] = 3;
  auto version0 = freshLayout;
  version0[0] = 0;
  auto fourChunks = freshLayout;
  fourChunks[1] = 4;
  auto badState = freshLayout;
  badState[13] = 7;
  auto otherSubChunkCount = partial;
  otherSubChunkCount[6] = 4;
  const std::vector<Case> cases = {
      {"version 3", version3, "Incorrect state-file version 3 for bin/game.dat"},
      {"version 0", version0, "Incorrect state-file version 0 for bin/game.dat"},
      {"empty", {}, "Incorrect state-file version 0 for bin/game.dat"},
      {"chunk count", fourChunks, "Number of persisted chunks (4) doesn't match expected (3) for bin/game.dat"},
      {"state byte", badState, "Invalid chunk state 7 for bin/game.dat", false},
      {"sub-chunk count", otherSubChunkCount,
       "Number of persisted sub-chunks (4) doesn't match expected (3) for bin/game.dat.", false},
      {"header only", Bytes(freshLayout.begin(), freshLayout.begin() + 3), "shorter"},
      {"cut record", Bytes(freshLayout.begin(), freshLayout.end() - 1), "shorter (25 bytes) than expected (26 bytes)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    writeState(each.bytes);
    DownloadStatePersistence states(stateProductId, folder_.string(), calculator_);
    try {
      states.read(stateProductId, file);
      ADD_FAILURE() << "no error";
    } catch (const DownloadStateConsistencyError& error) {
      EXPECT_NE(std::string::npos, error.message().find(each.message)) << error.message();
    }
    EXPECT_EQ(each.bytes, stateBytes());
    // Writers are refused as well, never writing past the end.
    if (each.writerRefused) {
      EXPECT_THROW(states.persistSubChunk(stateProductId, file, file.chunks()[1], 0), DownloadStateConsistencyError);
      EXPECT_EQ(each.bytes, stateBytes());
    }
    states.removeFile(stateProductId, file);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "bin/game.dat.state"));
  }
}

TEST_F(DownloadStatePersistenceTest, Format1KeepsOnlyWholeChunksAndItsLength) {
  // 1 MiB sub-chunks in format 1: chunks of 2 MiB, 1 MiB and 512 KiB have 2, 1 and 1.
  internals::SubChunkCalculator large(512 * 1024);
  DownloadStatePersistence states(stateProductId, folder_.string(), large);
  const auto file = fileWithChunks({2 << 20, 1 << 20, 512 << 10});
  writeState({1,
              3,
              0,
              0,
              0,
              /**/ 2,
              2,
              0,
              0,
              0,
              1,
              1,
              /**/ 1,
              1,
              0,
              0,
              0,
              1,
              /**/ 2,
              1,
              0,
              0,
              0,
              1,
              /* slack */ 0,
              0,
              0,
              0,
              0,
              0,
              0,
              0});
  const auto read = states.read(stateProductId, file);
  ASSERT_EQ(3u, read.size());
  EXPECT_TRUE(read[0].wholeChunkPresent);
  EXPECT_FALSE(read[1].wholeChunkPresent);
  EXPECT_FALSE(read[1].presentSubChunks);
  EXPECT_TRUE(read[2].wholeChunkPresent);
  const Bytes converted = {2,      3, 0, 0, 0, /**/ 2, 4,
                           0,      0, 0, 0, 0, 0,      0,
                           /**/ 0, 2, 0, 0, 0, 0,      0,
                           /**/ 2, 1, 0, 0, 0, 0,      /* slack */ 0,
                           0,      0, 0, 0};
  EXPECT_EQ(converted, stateBytes());

  // Converted under smaller sub-chunks the new layout would not fit: refused, nothing written.
  const Bytes old = {1, 1, 0, 0, 0, 2, 1, 0, 0, 0, 1};
  writeState(old, "small.dat");
  const auto small = fileWithChunks({1 << 20}, "small.dat");
  DownloadStatePersistence smaller(stateProductId, folder_.string(), large);
  EXPECT_THROW(smaller.read(stateProductId, small), DownloadStateConsistencyError);
  EXPECT_EQ(old, stateBytes("small.dat"));
}

TEST_F(DownloadStatePersistenceTest, AtMostTenStateFilesStayMapped) {
  std::vector<GameFile> files;
  for (int i = 0; i < 11; ++i) files.push_back(fileWithChunks({2000}, "file" + std::to_string(i)));
  for (const auto& file : files) states_.persistSubChunk(stateProductId, file, file.chunks()[0], 0);
  // The evicted first file is mapped again and still holds what was written.
  states_.persistSubChunk(stateProductId, files[0], files[0].chunks()[0], 1);
  EXPECT_EQ((Bytes{2, 1, 0, 0, 0, 1, 2, 0, 0, 0, 1, 1}), stateBytes("file0"));
  for (const auto& file : files) EXPECT_TRUE(isSubChunkPresent(states_.read(stateProductId, file), 2, 0, 0));
}

TEST_F(DownloadStatePersistenceTest, AChunkOutsideTheFileIsALogicError) {
  const auto file = fileWithChunks({2000});
  const auto other = fileWithChunks({2000, 2000});
  EXPECT_THROW(states_.persistChunk(stateProductId, file, other.chunks()[1]), std::logic_error);
}

}  // namespace
}  // namespace tavrel::content_system
