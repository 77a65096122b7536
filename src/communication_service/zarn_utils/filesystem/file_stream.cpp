#include "communication_service/zarn_utils/filesystem/file_stream.h"

#include <sys/types.h>

#include <cerrno>

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"

namespace zarn {

namespace {

constexpr std::int32_t kFileShortTransfer = 1;
constexpr std::int32_t kFileSeekFailed = 2;
constexpr std::int32_t kFileDeviceFull = 3;

bool SeekTo(std::FILE* file, std::uint64_t position) {
  return file != nullptr && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

}  // namespace

std::shared_ptr<FileStream> FileStream::Create(const Path& path) {
  std::FILE* file = Filesystem::FopenFilestream(path, "wb+");
  if (file == nullptr) return nullptr;
  return std::shared_ptr<FileStream>(new FileStream(file, 0));
}

std::shared_ptr<FileStream> FileStream::Open(const Path& path, bool readOnly) {
  std::FILE* file = Filesystem::FopenFilestream(path, readOnly ? "rb" : "rb+");
  if (file == nullptr) return nullptr;
  const off_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
  if (end < 0) {
    std::fclose(file);
    return nullptr;
  }
  return std::shared_ptr<FileStream>(new FileStream(file, static_cast<std::uint64_t>(end)));
}

FileStream::~FileStream() { Close(); }

void FileStream::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

std::size_t FileStream::Read(char* buffer, std::size_t length) {
  if (!SeekTo(file_, offset_)) {
    lastError_ = kFileSeekFailed;
    return 0;
  }
  const std::size_t read = std::fread(buffer, 1, length, file_);
  offset_ += read;
  lastError_ = read == length || std::feof(file_) ? 0 : kFileShortTransfer;
  return read;
}

std::size_t FileStream::Write(const char* data, std::size_t length) {
  if (!SeekTo(file_, size_)) {
    lastError_ = kFileSeekFailed;
    return 0;
  }
  const std::size_t written = std::fwrite(data, 1, length, file_);
  size_ += written;
  // Buffered bytes that cannot reach the disk are a failed write, not a later surprise.
  if (written == length && std::fflush(file_) == 0) {
    lastError_ = 0;
    return length;
  }
  lastError_ = errno == ENOSPC ? kFileDeviceFull : kFileShortTransfer;
  return written;
}

void FileStream::SeekFront() {
  if (SeekTo(file_, 0)) {
    offset_ = 0;
  } else {
    lastError_ = kFileSeekFailed;
  }
}

std::string FileStream::ToString() const {
  std::string content(size_, '\0');
  if (!SeekTo(file_, 0)) return {};
  content.resize(std::fread(content.data(), 1, content.size(), file_));
  return content;
}

}  // namespace zarn
