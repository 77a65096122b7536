#include "preferences/settings_file.h"

#include "file_system/corrupt_copies.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "json/serializer.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavrel::preferences::internals {

using service_library::Logger;

namespace {

void createParentFolder(const std::string& filePath) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(filePath).parent_path(), ignored);
}

bool writeAll(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return ::fsync(descriptor) == 0;
}

}  // namespace

SettingsFileLock::SettingsFileLock(const std::string& filePath) {
  const std::string lockPath = filePath + ".lock";
  createParentFolder(filePath);
  descriptor_ = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor_ < 0) {
    Logger::Warning("Could not open the lock file '{}': {}. Changing '{}' without a lock.", lockPath,
                    std::strerror(errno), filePath);
    return;
  }
  while (::flock(descriptor_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      Logger::Warning("Could not lock '{}': {}. Changing '{}' without a lock.", lockPath, std::strerror(errno),
                      filePath);
      break;
    }
  }
}

SettingsFileLock::~SettingsFileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
}

void keepCorruptFileAside(const std::string& filePath) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(filePath, error)) return;
  try {
    const auto asidePath = file_system::keepCorruptCopy(file_system::Path(filePath));
    Logger::Warning("Kept the unreadable settings file '{}' as '{}'.", filePath, asidePath);
  } catch (const std::exception& failure) {
    Logger::Error("Could not keep the unreadable settings file '{}' aside: {}", filePath, failure.what());
  }
}

bool replaceFileContents(const std::string& filePath, const std::string& bytes, mode_t mode) {
  createParentFolder(filePath);
  const std::string temporaryPath = filePath + ".temporary";
  const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (descriptor < 0) {
    Logger::Error("Could not create '{}': {}", temporaryPath, std::strerror(errno));
    return false;
  }
  // The mode given at creation is reduced by the umask; the file gets exactly `mode`.
  const bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, bytes);
  ::close(descriptor);
  if (!written || ::rename(temporaryPath.c_str(), filePath.c_str()) != 0) {
    Logger::Error("Could not write '{}': {}", filePath, std::strerror(errno));
    ::unlink(temporaryPath.c_str());
    return false;
  }
  return true;
}

Poco::JSON::Object::Ptr readSharedJsonFile(const std::string& filePath) {
  Poco::JSON::Object::Ptr root;
  try {
    if (!json::Serializer::Deserialize(root, filePath)) {
      // The reader has logged why; a file still in place could not be read or parsed.
      if (file_system::fileExists(file_system::Path(filePath))) {
        Logger::Warning("Could not read from '{}'.", filePath);
      } else {
        Logger::Error("Failed to deserialize '{}'.", filePath);
      }
      return {};
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read from '{}'.", filePath);
    return {};
  }
  if (!root) Logger::Error("Deserializing '{}' succeeded but root object is null.", filePath);
  return root;
}

}  // namespace tavrel::preferences::internals
