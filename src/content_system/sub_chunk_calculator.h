#pragma once
// How a chunk is split into the ranged requests that fetch it: sub-chunks of at most a fixed
// size (10 MiB, or "subChunkSize" of the global "config.json", read once when built).
//
//   SubChunkCalculator calculator;                     // reads the configuration
//   for (std::uint32_t i = 0; i < calculator.numberOfSubChunksInChunk(chunk); ++i)
//     request(chunk.offsetInDownloadLocation + i * calculator.maxSubChunkSize(), calculator.subChunkSize(chunk, i));

#include <cstdint>

namespace tavrel::content_system_base {
struct FileChunk;
}

namespace tavrel::content_system::internals {

class SubChunkCalculator {
public:
  static constexpr std::uint64_t defaultSubChunkSize = 10485760;

  // The configured size; a missing, unreadable or zero "subChunkSize" gives 10 MiB.
  SubChunkCalculator();
  explicit SubChunkCalculator(std::uint64_t maxSubChunkSize);
  // 1 MiB whatever the configuration says: the sub-chunks of old resume state files.
  static SubChunkCalculator Legacy1MBSubChunkCalculator();

  std::uint32_t numberOfSubChunksInChunk(const content_system_base::FileChunk& chunk) const;
  std::uint64_t subChunkSize(const content_system_base::FileChunk& chunk, std::uint32_t index) const;
  std::uint64_t subChunkOffsetInInstallLocation(const content_system_base::FileChunk& chunk, std::uint32_t index) const;
  std::uint64_t maxSubChunkSize() const { return maxSubChunkSize_; }

private:
  std::uint64_t maxSubChunkSize_;
};

}  // namespace tavrel::content_system::internals
