#include "file_system/file_contents.h"

#include "file_system/directory_listing.h"
#include "file_system/file_attributes.h"
#include "file_system/file_operations.h"
#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using service_library::Logger;

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  bool close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::close(descriptor) == 0;
  }

private:
  int descriptor_;
};

bool writeAll(int descriptor, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(descriptor, data, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

bool saveAtomically(const Path& path, const QByteArray& bytes) {
  QSaveFile file(toLocalFilePath(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  return file.commit();
}

void removeWithoutRecursion(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) throw Poco::FileException(error.message(), path, error.value());
}

void prepareForSize(const Path& path, std::uint64_t size, bool& keep) {
  struct stat info {};
  if (lstat(path.string().c_str(), &info) != 0) return;
  const bool isLink = S_ISLNK(info.st_mode);
  if (!isLink && static_cast<std::uint64_t>(info.st_size) == size) {
    Logger::Info("Attempting to create file '{}' which already exists with the proper size ({} B); skipping.", path,
                 size);
    keep = true;
    return;
  }
  if (isLink) {
    Logger::Info(
        "Attempting to create file '{}' which already exists, but is a symbolic link. Will remove the symbolic link "
        "first.",
        path);
  } else {
    Logger::Info(
        "Attempting to create file '{}' which already exists with the wrong size: {} B, expected {} B. Will remove the "
        "existing file first.",
        path, static_cast<std::uint64_t>(info.st_size), size);
  }
  removeWithoutRecursion(path.string());
}

// Readers accept what `fileExists` accepts, file URLs included.
std::string localPath(const Path& path) { return toLocalFilePath(path).toStdString(); }

std::uint64_t sizeOf(std::ifstream& stream) {
  const auto start = stream.tellg();
  stream.seekg(0, std::ios::end);
  const auto end = stream.tellg();
  stream.seekg(start);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// Reads up to `size` bytes from the stream's position; the buffer never exceeds the file.
std::string readUpTo(std::ifstream& stream, std::uint64_t size, std::uint64_t fileLength) {
  std::string buffer(static_cast<std::size_t>(std::min(size, fileLength)), '\0');
  stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
  return buffer;
}

}  // namespace

bool fileExists(const Path& path) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to fileExists function");
    return false;
  }
  return QFileInfo(toLocalFilePath(path)).isFile();
}

fundamentals::Optional<std::uint64_t> fileSize(const Path& path) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path supplied when getting the size of a file.");
    return fundamentals::nullopt;
  }
  const QFileInfo info(toLocalFilePath(path));
  if (!info.exists() || info.isDir()) {
    Logger::Warning("Failed getting file '{}' size: it either doesn't exist or is not a regular file.", path);
    return fundamentals::nullopt;
  }
  return static_cast<std::uint64_t>(info.size());
}

void createNewFile(const Path& path, std::uint64_t size) {
  if (!createDirectoryForFile(path)) throw DirectoryError(path.string(), "Failed to create directory for the file.");
  try {
    bool keep = false;
    prepareForSize(path, size, keep);
    if (keep) return;
    Descriptor file(::open(path.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid()) {
      struct stat info {};
      const bool exists = lstat(path.string().c_str(), &info) == 0;
      throw FileError(path.string(), std::string("Failed to create the file.") +
                                         (exists ? "The file exists." : "The file does not exist."));
    }
    bool written = true;
    if (size != 0) {
      const char zero = 0;
      written = writeAll(file.get(), &zero, 1, static_cast<off_t>(size - 1));
    }
    if (!file.close() || !written)
      throw FileError(path.string(), "Failed to resize the file. Possibly, out of disk space.");
  } catch (const Poco::Exception& error) {
    throw FileError(path.string(), "Failed creating new file.", error);
  }
  Logger::ChannelInfo(fileSystemChannel, "Created new file '{}' with size {} bytes.", path, size);
}

void createNewFile(const Path& path, const QByteArray& bytes) {
  if (!createDirectoryForFile(path)) throw DirectoryError(path.string(), "Failed to create directory for the file.");
  if (directoryExists(path)) {
    deleteDirectory(path, true);
  } else if (isSymlink(path.string())) {
    std::error_code error;
    fs::remove(path.string(), error);
    if (error) throw FileError(path.string(), "Failed to remove symlink before creating the new file.");
  }
  // The atomic save replaces an existing file whole, so it is not cut down first: a failed
  // save leaves the previous contents untouched.
  if (!saveAtomically(path, bytes)) throw FileError(path.string(), "Failed creating new file.");
}

bool writeToFile(const Path& path, const QByteArray& bytes) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to the 'writeToFile' function");
    return false;
  }
  if (!createDirectoryForFile(path)) return false;
  return saveAtomically(path, bytes);
}

bool writeToFile(const Path& path, const std::string& text, std::uint64_t offset) {
  return writeToFile(path, std::string_view(text), offset);
}

bool writeToFile(const Path& path, std::string_view text, std::uint64_t offset) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to WriteToFile function");
    return false;
  }
  if (!fileExists(path)) {
    struct stat info {};
    if (lstat(path.string().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      // A link or folder in the way is cleared as for a new file, so nothing is written
      // through a link to wherever it points.
      createNewFile(path, 0);
    } else if (!createDirectoryForFile(path)) {
      throw DirectoryError(path.string(), "Failed to create directory for the file.");
    }
  }
  // Creating without truncating: another writer may have created the file and written its
  // range in the meantime.
  Descriptor file(::open(path.string().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  const bool written = file.valid() && writeAll(file.get(), text.data(), text.size(), static_cast<off_t>(offset));
  if (!file.valid() || !file.close() || !written) {
    Logger::Error("Could not write to file '{}'", path);
    return false;
  }
  return true;
}

fundamentals::Optional<std::string> fileContents(const Path& path) {
  if (!fileExists(path)) return fundamentals::nullopt;
  std::ifstream stream(localPath(path), std::ios::binary);
  if (!stream) return fundamentals::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

fundamentals::Optional<std::string> filePartialContents(const Path& path, std::uint64_t offset, std::uint64_t size) {
  if (!fileExists(path)) return fundamentals::nullopt;
  std::ifstream stream(localPath(path), std::ios::binary);
  if (!stream) return fundamentals::nullopt;
  const std::uint64_t length = sizeOf(stream);
  if (offset >= length) return std::string();
  stream.seekg(static_cast<std::streamoff>(offset));
  return readUpTo(stream, size, length - offset);
}

fundamentals::Optional<std::string> reverseFilePartialContents(const Path& path, std::int64_t distance,
                                                               std::uint64_t size) {
  if (!fileExists(path)) {
    Logger::Error("Could not open file '{}' as it doesn't exist or is not a file.", path);
    return fundamentals::nullopt;
  }
  std::ifstream stream(localPath(path), std::ios::binary);
  if (!stream.is_open()) {
    Logger::Error("Could not open file '{}'.", path);
    return fundamentals::nullopt;
  }
  if (stream.bad()) {
    Logger::Error("Could not open file '{}' as a non-recoverable error occurred.", path);
    return fundamentals::nullopt;
  }
  const std::uint64_t length = sizeOf(stream);
  stream.seekg(-static_cast<std::streamoff>(distance), std::ios::end);
  if (!stream || stream.tellg() < 0) {
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (!stream) {
      Logger::Error("Seeking to the beginning the file '{}' failed.", path);
      return fundamentals::nullopt;
    }
  }
  const auto position = static_cast<std::uint64_t>(stream.tellg());
  std::string bytes = readUpTo(stream, size, length - std::min(position, length));
  if (stream.bad()) {
    Logger::Error("Failed to read file '{}'.", path);
    return fundamentals::nullopt;
  }
  return bytes;
}

}  // namespace tavrel::file_system
