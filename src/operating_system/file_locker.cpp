#include "operating_system/file_locker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "file_system/file_attributes.h"
#include "file_system/path.h"
#include "fundamentals/string_algorithms.h"
#include "operating_system/operating_system_errors.h"
#include "service_library/logger.h"

namespace tavrel::operating_system {

using service_library::Logger;

namespace {

constexpr std::string_view channel = "FileLocker";
constexpr auto retryInterval = std::chrono::milliseconds(100);
constexpr std::size_t headerBytes = 512;
constexpr std::size_t minimumHeaderBytes = 32;
constexpr std::size_t fatHeaderBytes = 8;
constexpr std::size_t fatArchitectureBytes = 20;

std::uint32_t littleEndianWord(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t byteSwapped(std::uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

bool isProgramHeader(const unsigned char* bytes, std::size_t size) {
  const auto magic = littleEndianWord(bytes);
  switch (magic) {
    case 0x464C457Fu:  // ELF: 0x7F 'E' 'L' 'F'
    case 0xFEEDFACEu:
    case 0xFEEDFACFu:
    case 0xCEFAEDFEu:
    case 0xCFFAEDFEu:
      return true;
    case 0xCAFEBABEu:
    case 0xBEBAFECAu: {
      auto count = littleEndianWord(bytes + 4);
      if (magic == 0xBEBAFECAu) count = byteSwapped(count);
      const auto fitting = static_cast<std::uint32_t>((size - fatHeaderBytes) / fatArchitectureBytes);
      return std::min(count, fitting) != 0;
    }
    default:
      return false;
  }
}

std::string lockKey(const std::string& path) {
  return file_system::Path(path).normalized(file_system::Path::NormalizationFlags::NormalizedCase).string();
}

}  // namespace

bool isFileExecutable(const std::string& path) {
  if (!file_system::isRegularFile(path)) return false;
  if (fundamentals::string_algorithms::endsWith(path, ".sh")) return true;
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  std::array<unsigned char, headerBytes> bytes{};
  const auto read = ::read(descriptor, bytes.data(), bytes.size());
  ::close(descriptor);
  if (read < static_cast<ssize_t>(minimumHeaderBytes)) return false;
  return isProgramHeader(bytes.data(), static_cast<std::size_t>(read));
}

FileLocker::FileLocker() { Logger::ChannelInfo(channel, "FileLocker initializing"); }

FileLocker::~FileLocker() {
  Logger::ChannelInfo(channel, "FileLocker destructor invoked - need to unlock {} files", locks_.size());
  for (const auto& [key, descriptor] : locks_) {
    try {
      executeFileUnlock(key, descriptor);
    } catch (const std::exception& error) {
      Logger::Error("Failed to unlock file, {}. {}", key, error_handling::shortErrorMessage(error));
    }
  }
  Logger::ChannelInfo(channel, "FileLocker destructor finished");
}

void FileLocker::lock(const std::string& path, std::int32_t timeoutSeconds, const fundamentals::AbortSignal& abort) {
  const auto start = std::chrono::steady_clock::now();
  const auto key = lockKey(path);
  while (true) {
    try {
      executeFileLock(key);
      return;
    } catch (const std::exception& error) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
      if (timeoutSeconds < 0 || (timeoutSeconds != 0 && elapsed.count() >= timeoutSeconds) || abort) throw;
      Logger::Debug("Failed to get the file lock for '{}', trying again in 100 ms. {}", key,
                    error_handling::shortErrorMessage(error));
    }
    std::this_thread::sleep_for(retryInterval);
  }
}

void FileLocker::lock(const std::vector<std::string>& paths, std::int32_t timeoutSeconds,
                      const fundamentals::AbortSignal& abort) {
  Logger::Info("Locking {} files...", paths.size());
  for (const auto& path : paths) lock(path, timeoutSeconds, abort);
}

void FileLocker::executeFileLock(const std::string& key) {
  if (locks_.contains(key) || !isFileExecutable(key)) return;
  file_system::setWritable(key, true);
  // Children must not inherit the descriptor: they would keep the lock after its release.
  const int descriptor = ::open(key.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) {
    throw FileLockError("Failed to get file Id to supplied file: '" + key + "'. Error Code: " + std::to_string(errno) +
                        ".");
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int lockError = errno;
    if (::close(descriptor) != 0) {
      Logger::Warning("Failed to close unsuccessful lock of file '{}'. Error Code: {}", key, errno);
    }
    throw FileLockingError("The file '" + key + "' could not be locked. Error Code: " + std::to_string(lockError));
  }
  locks_.emplace(key, descriptor);
  Logger::ChannelInfo(channel, "Locked file at path {}", key);
}

void FileLocker::executeFileUnlock(const std::string& key, std::int32_t descriptor) {
  if (::flock(descriptor, LOCK_UN) != 0) {
    throw FileUnlockingError("Failed to unlock file: '" + key + "'. Error code: " + std::to_string(errno));
  }
  if (::close(descriptor) != 0) throw FileUnlockingError("Failed to close locked file: " + key);
  Logger::ChannelInfo(channel, "Unlocked file at path {}", key);
}

void FileLocker::unlockKey(const std::string& key) {
  const auto entry = locks_.find(key);
  if (entry == locks_.end()) return;
  executeFileUnlock(entry->first, entry->second);
  locks_.erase(entry);
}

void FileLocker::unlock(const std::string& path) { unlockKey(lockKey(path)); }

void FileLocker::unlockAll() {
  while (!locks_.empty()) unlockKey(locks_.begin()->first);
}

bool FileLocker::isLocked(const std::string& path) const {
  const auto key = lockKey(path);
  if (!file_system::isRegularFile(key)) {
    Logger::ChannelInfo(channel, "Called isLocked() on a non-existent file (or on existing symlink): '{}'", path);
  }
  return locks_.contains(key);
}

std::map<std::string, std::int32_t>::const_iterator FileLocker::findLockedFile(const std::string& key) const {
  return locks_.find(key);
}

std::map<std::string, std::int32_t>::iterator FileLocker::findLockedFile(const std::string& key) {
  return locks_.find(key);
}

}  // namespace tavrel::operating_system
