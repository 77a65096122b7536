#pragma once
// Resume state of partial downloads: beside every partial file "<path>.download" a small file
// "<path>.state" records which chunks are verified and which sub-chunks of the others are
// written, so that an interrupted retrieval asks only for what is missing.
//
//   DownloadStatePersistence states(productId, downloadFolder, calculator);
//   const auto state = states.read(productId, file);              // empty: no state file
//   if (!isSubChunkPresent(state, n, chunkIndex, t)) request(...);
//   states.persistSubChunk(productId, file, chunk, t);             // after the bytes are written
//   states.persistChunk(productId, file, chunk);                   // after the chunk verified
//
// Layout (format 2, little-endian): version byte, u32 chunk count, then per chunk a state byte
// (0 nothing, 1 sub-chunks, 2 whole chunk), u32 sub-chunk count n and n presence bytes. Files
// are mapped shared and written in place; at most 10 stay mapped. Format 1 (1 MiB sub-chunks)
// is converted on open, keeping only whole chunks. A file that does not fit the file's chunk
// list, including one shorter than its layout, raises `DownloadStateConsistencyError`.
// Not thread-safe: the downloader's retrieve thread is the only user.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content_system_base/content_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system_base {
class PhysicalFile;
struct FileChunk;
}  // namespace tavrel::content_system_base

namespace tavrel::content_system {

namespace internals {
class SubChunkCalculator;
class StateFileMapping;
}  // namespace internals

// A state file does not fit the file it belongs to; the downloader drops it and starts the file over.
class DownloadStateConsistencyError : public content_system_base::ContentSystemError {
public:
  using ContentSystemError::ContentSystemError;
};

class DownloadStatePersistence {
public:
  static constexpr std::uint8_t currentFormatVersion = 2;
  static constexpr std::size_t maxOpenedStateFiles = 10;

  enum class ChunkState : std::uint8_t { NothingPresent = 0, SubChunksPresent = 1, WholeChunkPresent = 2 };

  struct FileChunkState {
    bool wholeChunkPresent = false;
    // Only for a chunk in state 1: bit i set when sub-chunk i is written.
    fundamentals::Optional<std::vector<bool>> presentSubChunks;
  };

  using Mapping = std::shared_ptr<internals::StateFileMapping>;

  DownloadStatePersistence(const fundamentals::ProductId& productId, const std::string& downloadDirectory,
                           const internals::SubChunkCalculator& subChunkCalculator);
  ~DownloadStatePersistence();
  DownloadStatePersistence(const DownloadStatePersistence&) = delete;
  DownloadStatePersistence& operator=(const DownloadStatePersistence&) = delete;

  std::vector<FileChunkState> read(const fundamentals::ProductId& productId,
                                   const content_system_base::PhysicalFile& file);
  void persistSubChunk(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file,
                       const content_system_base::FileChunk& chunk, std::uint32_t subChunkIndex);
  void persistChunk(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file,
                    const content_system_base::FileChunk& chunk);
  void persistChunk(const Mapping& mapping, const content_system_base::PhysicalFile& file,
                    const content_system_base::FileChunk& chunk);
  void clearChunk(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file,
                  const content_system_base::FileChunk& chunk);
  // Unmaps and deletes the state file; a missing one is no error.
  void removeFile(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file);

  file_system::Path pathToStateFile(const fundamentals::ProductId& productId,
                                    const content_system_base::PhysicalFile& file) const;

private:
  Mapping openStateFile(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file);
  fundamentals::Optional<Mapping> takeFromOpened(const file_system::Path& path);
  void initializeSharedMemory(const content_system_base::PhysicalFile& file, internals::StateFileMapping& mapping);
  void convertAndVerifyFormat1(const content_system_base::PhysicalFile& file, internals::StateFileMapping& mapping);
  FileChunkState deserializeChunk(const content_system_base::PhysicalFile& file,
                                  const content_system_base::FileChunk& chunk, const std::uint8_t* record) const;
  std::uint32_t bytesForChunk(const content_system_base::FileChunk& chunk) const;
  std::uint32_t bytesForFile(const content_system_base::PhysicalFile& file) const;
  std::uint32_t chunkDataOffset(const content_system_base::PhysicalFile& file, std::size_t chunkIndex) const;
  void verifyLength(const content_system_base::PhysicalFile& file, const internals::StateFileMapping& mapping) const;
  std::uint8_t* recordOf(const content_system_base::PhysicalFile& file, const content_system_base::FileChunk& chunk,
                         internals::StateFileMapping& mapping) const;

  fundamentals::ProductId productId_;
  file_system::Path downloadDirectory_;
  std::list<std::pair<file_system::Path, Mapping>> openedStateFiles_;
  const internals::SubChunkCalculator& subChunkCalculator_;
};

// True when the index is inside the list and that chunk is whole.
bool isWholeChunkPresent(const std::vector<DownloadStatePersistence::FileChunkState>& state, std::uint32_t chunkIndex);
// True for a whole chunk, or when the chunk's bit list has exactly `subChunkCount` bits and the
// sub-chunk's bit is set.
bool isSubChunkPresent(const std::vector<DownloadStatePersistence::FileChunkState>& state, std::uint32_t subChunkCount,
                       std::uint32_t chunkIndex, std::uint32_t subChunkIndex);

}  // namespace tavrel::content_system
