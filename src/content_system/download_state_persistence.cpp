#include "content_system/download_state_persistence.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "content_system/file_downloader.h"
#include "content_system/product_contents.h"
#include "content_system/sub_chunk_calculator.h"
#include "content_system_base/content_files.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "service_library/logger.h"

namespace tavrel::content_system {

using content_system_base::DiskAccessError;
using content_system_base::FileChunk;
using content_system_base::PhysicalFile;
using service_library::Logger;

namespace internals {

// A whole state file mapped read-write and shared; unmapped when the last handle goes.
class StateFileMapping {
public:
  explicit StateFileMapping(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "stat " + path);
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ > 0) {
      void* address = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (address == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "mmap " + path);
      }
      data_ = static_cast<std::uint8_t*>(address);
    }
    ::close(fd);
  }
  ~StateFileMapping() {
    if (data_) ::munmap(data_, size_);
  }
  StateFileMapping(const StateFileMapping&) = delete;
  StateFileMapping& operator=(const StateFileMapping&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace internals

namespace {

using internals::StateFileMapping;

constexpr std::size_t stateHeaderSize = 5;
constexpr std::size_t stateRecordHeaderSize = 5;

std::uint32_t readStateU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void writeStateU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t findChunkIndex(const PhysicalFile& file, const FileChunk& chunk) {
  const auto& chunks = file.chunks();
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].offsetInInstallLocation == chunk.offsetInInstallLocation) return i;
  throw std::logic_error(fmt::format("Chunk from offset {} not found in file {}", chunk.offsetInInstallLocation,
                                     file.installPathFileName()));
}

void verifyChunkCount(const PhysicalFile& file, std::uint32_t stored) {
  if (stored != file.chunks().size()) {
    throw DownloadStateConsistencyError(
        fmt::format("Number of persisted chunks ({}) doesn't match expected ({}) for {}", stored, file.chunks().size(),
                    file.installPathFileName()));
  }
}

void verifySubChunkCount(const PhysicalFile& file, const FileChunk& chunk,
                         const internals::SubChunkCalculator& calculator, std::uint32_t stored) {
  const auto expected = calculator.numberOfSubChunksInChunk(chunk);
  if (stored != expected) {
    throw DownloadStateConsistencyError(
        fmt::format("Number of persisted sub-chunks ({}) doesn't match expected ({}) for {}.", stored, expected,
                    file.installPathFileName()));
  }
}

}  // namespace

DownloadStatePersistence::DownloadStatePersistence(const fundamentals::ProductId& productId,
                                                   const std::string& downloadDirectory,
                                                   const internals::SubChunkCalculator& subChunkCalculator)
    : productId_(productId), downloadDirectory_(downloadDirectory), subChunkCalculator_(subChunkCalculator) {}

DownloadStatePersistence::~DownloadStatePersistence() {
  Logger::ChannelInfo(internals::productFilesDownloaderChannel, "Destroying DownloadStatePersistence for {}",
                      productId_.str());
  openedStateFiles_.clear();
}

file_system::Path DownloadStatePersistence::pathToStateFile(const fundamentals::ProductId& productId,
                                                            const PhysicalFile& file) const {
  return file_system::Path(pathForDownloadedFile(downloadDirectory_.string(), productId, file) + ".state").localized();
}

std::uint32_t DownloadStatePersistence::bytesForChunk(const FileChunk& chunk) const {
  return static_cast<std::uint32_t>(stateRecordHeaderSize + subChunkCalculator_.numberOfSubChunksInChunk(chunk));
}

std::uint32_t DownloadStatePersistence::bytesForFile(const PhysicalFile& file) const {
  return chunkDataOffset(file, file.chunks().size());
}

std::uint32_t DownloadStatePersistence::chunkDataOffset(const PhysicalFile& file, std::size_t chunkIndex) const {
  std::uint32_t offset = stateHeaderSize;
  for (std::size_t i = 0; i < chunkIndex; ++i) offset += bytesForChunk(file.chunks()[i]);
  return offset;
}

// Nothing is read or written past the end of a file shorter than the layout the chunk list gives.
void DownloadStatePersistence::verifyLength(const PhysicalFile& file, const StateFileMapping& mapping) const {
  const auto expected = bytesForFile(file);
  if (mapping.size() < expected) {
    throw DownloadStateConsistencyError(fmt::format("State-file for {} is shorter ({} bytes) than expected ({} bytes)",
                                                    file.installPathFileName(), mapping.size(), expected));
  }
}

fundamentals::Optional<DownloadStatePersistence::Mapping> DownloadStatePersistence::takeFromOpened(
    const file_system::Path& path) {
  for (auto entry = openedStateFiles_.begin(); entry != openedStateFiles_.end(); ++entry) {
    if (entry->first.string() == path.string()) {
      auto mapping = std::move(entry->second);
      openedStateFiles_.erase(entry);
      return mapping;
    }
  }
  return {};
}

DownloadStatePersistence::Mapping DownloadStatePersistence::openStateFile(const fundamentals::ProductId& productId,
                                                                          const PhysicalFile& file) {
  const auto path = pathToStateFile(productId, file);
  if (auto found = takeFromOpened(path)) {
    openedStateFiles_.emplace_front(path, *found);
  } else {
    Mapping mapping;
    try {
      if (file_system::fileExists(path)) {
        mapping = std::make_shared<StateFileMapping>(path.string());
        const std::uint8_t version = mapping->size() > 0 ? mapping->data()[0] : 0;
        if (version == 1) {
          convertAndVerifyFormat1(file, *mapping);
        } else if (version != currentFormatVersion) {
          throw DownloadStateConsistencyError(
              fmt::format("Incorrect state-file version {} for {}", version, file.installPathFileName()));
        }
      } else {
        file_system::createNewFile(path, bytesForFile(file));
        mapping = std::make_shared<StateFileMapping>(path.string());
        verifyLength(file, *mapping);
        initializeSharedMemory(file, *mapping);
      }
    } catch (const std::system_error& error) {
      throw DiskAccessError(fmt::format("Failed reading or creating state-file for {}", file.installPathFileName()),
                            internals::deviceNameForErrors(path.string()), error);
    }
    openedStateFiles_.emplace_front(path, mapping);
    if (openedStateFiles_.size() > maxOpenedStateFiles) {
      Logger::ChannelInfo(internals::productFilesDownloaderChannel, "Evicting state-file {} from memory",
                          openedStateFiles_.back().first.string());
      openedStateFiles_.pop_back();
    }
  }
  auto& mapping = *openedStateFiles_.front().second;
  if (mapping.size() < stateHeaderSize) verifyLength(file, mapping);
  verifyChunkCount(file, readStateU32(mapping.data() + 1));
  verifyLength(file, mapping);
  return openedStateFiles_.front().second;
}

void DownloadStatePersistence::initializeSharedMemory(const PhysicalFile& file, StateFileMapping& mapping) {
  auto* at = mapping.data();
  at[0] = currentFormatVersion;
  writeStateU32(at + 1, static_cast<std::uint32_t>(file.chunks().size()));
  at += stateHeaderSize;
  for (const auto& chunk : file.chunks()) {
    const auto count = subChunkCalculator_.numberOfSubChunksInChunk(chunk);
    at[0] = static_cast<std::uint8_t>(ChunkState::NothingPresent);
    writeStateU32(at + 1, count);
    std::memset(at + stateRecordHeaderSize, 0, count);
    at += stateRecordHeaderSize + count;
  }
}

void DownloadStatePersistence::convertAndVerifyFormat1(const PhysicalFile& file, StateFileMapping& mapping) {
  Logger::Info("Updating state-file for {} from format 1 to {}.", file.installPathFileName(), currentFormatVersion);
  if (mapping.size() < stateHeaderSize) verifyLength(file, mapping);
  verifyChunkCount(file, readStateU32(mapping.data() + 1));
  const auto legacy = internals::SubChunkCalculator::Legacy1MBSubChunkCalculator();
  std::vector<std::size_t> complete;
  std::size_t offset = stateHeaderSize;
  for (std::size_t i = 0; i < file.chunks().size(); ++i) {
    if (offset >= mapping.size()) {
      throw DownloadStateConsistencyError(
          fmt::format("State-file for {} in format 1 ends before chunk {}", file.installPathFileName(), i));
    }
    if (mapping.data()[offset] == static_cast<std::uint8_t>(ChunkState::WholeChunkPresent)) complete.push_back(i);
    offset += stateRecordHeaderSize + legacy.numberOfSubChunksInChunk(file.chunks()[i]);
  }
  // Converted in place: the new layout has to fit the old file.
  verifyLength(file, mapping);
  initializeSharedMemory(file, mapping);
  for (const auto index : complete)
    mapping.data()[chunkDataOffset(file, index)] = static_cast<std::uint8_t>(ChunkState::WholeChunkPresent);
}

DownloadStatePersistence::FileChunkState DownloadStatePersistence::deserializeChunk(const PhysicalFile& file,
                                                                                    const FileChunk& chunk,
                                                                                    const std::uint8_t* record) const {
  FileChunkState state;
  switch (record[0]) {
    case static_cast<std::uint8_t>(ChunkState::NothingPresent):
      return state;
    case static_cast<std::uint8_t>(ChunkState::WholeChunkPresent):
      verifySubChunkCount(file, chunk, subChunkCalculator_, readStateU32(record + 1));
      state.wholeChunkPresent = true;
      return state;
    case static_cast<std::uint8_t>(ChunkState::SubChunksPresent): {
      const auto count = readStateU32(record + 1);
      verifySubChunkCount(file, chunk, subChunkCalculator_, count);
      std::vector<bool> bits(count);
      for (std::uint32_t i = 0; i < count; ++i) bits[i] = record[stateRecordHeaderSize + i] != 0;
      state.presentSubChunks = std::move(bits);
      return state;
    }
    default:
      throw DownloadStateConsistencyError(
          fmt::format("Invalid chunk state {} for {}", static_cast<unsigned>(record[0]), file.installPathFileName()));
  }
}

std::vector<DownloadStatePersistence::FileChunkState> DownloadStatePersistence::read(
    const fundamentals::ProductId& productId, const PhysicalFile& file) {
  if (!file_system::fileExists(pathToStateFile(productId, file))) return {};
  const auto mapping = openStateFile(productId, file);
  std::vector<FileChunkState> states;
  const auto* record = mapping->data() + stateHeaderSize;
  for (const auto& chunk : file.chunks()) {
    states.push_back(deserializeChunk(file, chunk, record));
    record += bytesForChunk(chunk);
  }
  return states;
}

std::uint8_t* DownloadStatePersistence::recordOf(const PhysicalFile& file, const FileChunk& chunk,
                                                 StateFileMapping& mapping) const {
  return mapping.data() + chunkDataOffset(file, findChunkIndex(file, chunk));
}

void DownloadStatePersistence::persistSubChunk(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                               const FileChunk& chunk, std::uint32_t subChunkIndex) {
  const auto mapping = openStateFile(productId, file);
  auto* record = recordOf(file, chunk, *mapping);
  const auto count = subChunkCalculator_.numberOfSubChunksInChunk(chunk);
  if (subChunkIndex >= count) {
    throw std::logic_error(fmt::format("Sub-chunk {} out of range ({}) for chunk at offset {} of file {}",
                                       subChunkIndex, count, chunk.offsetInInstallLocation,
                                       file.installPathFileName()));
  }
  if (record[0] == static_cast<std::uint8_t>(ChunkState::SubChunksPresent)) {
    verifySubChunkCount(file, chunk, subChunkCalculator_, readStateU32(record + 1));
  } else {
    record[0] = static_cast<std::uint8_t>(ChunkState::SubChunksPresent);
    writeStateU32(record + 1, count);
  }
  record[stateRecordHeaderSize + subChunkIndex] = 1;
}

void DownloadStatePersistence::persistChunk(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                            const FileChunk& chunk) {
  persistChunk(openStateFile(productId, file), file, chunk);
}

void DownloadStatePersistence::persistChunk(const Mapping& mapping, const PhysicalFile& file, const FileChunk& chunk) {
  recordOf(file, chunk, *mapping)[0] = static_cast<std::uint8_t>(ChunkState::WholeChunkPresent);
}

void DownloadStatePersistence::clearChunk(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                          const FileChunk& chunk) {
  const auto mapping = openStateFile(productId, file);
  auto* record = recordOf(file, chunk, *mapping);
  record[0] = static_cast<std::uint8_t>(ChunkState::NothingPresent);
  std::memset(record + stateRecordHeaderSize, 0, subChunkCalculator_.numberOfSubChunksInChunk(chunk));
}

void DownloadStatePersistence::removeFile(const fundamentals::ProductId& productId, const PhysicalFile& file) {
  const auto path = pathToStateFile(productId, file);
  takeFromOpened(path);
  try {
    if (file_system::fileExists(path)) file_system::deleteFile(path);
  } catch (const std::exception& error) {
    throw DiskAccessError(fmt::format("Failed deleting state-file for {}", file.installPathFileName()),
                          internals::deviceNameForErrors(path.string()), error);
  }
}

bool isWholeChunkPresent(const std::vector<DownloadStatePersistence::FileChunkState>& state, std::uint32_t chunkIndex) {
  return chunkIndex < state.size() && state[chunkIndex].wholeChunkPresent;
}

bool isSubChunkPresent(const std::vector<DownloadStatePersistence::FileChunkState>& state, std::uint32_t subChunkCount,
                       std::uint32_t chunkIndex, std::uint32_t subChunkIndex) {
  if (chunkIndex >= state.size()) return false;
  const auto& chunk = state[chunkIndex];
  if (chunk.wholeChunkPresent) return true;
  return chunk.presentSubChunks && chunk.presentSubChunks->size() == subChunkCount && subChunkIndex < subChunkCount &&
         (*chunk.presentSubChunks)[subChunkIndex];
}

}  // namespace tavrel::content_system
