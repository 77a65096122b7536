#pragma once
// A file as a byte stream: reads go from a read offset, writes always append at the end. Cloud
// saves stream between disk and the network through it.
//
//   auto file = zarn::FileStream::Open(path, true);   // null when it cannot be opened
//   if (!file) { ... }
//   zarn::StringStream copy;
//   zarn::StreamUtils::Copy(*file, copy);
//
// Errors: 0 none, 1 short read or write, 2 seek failed, 3 no space left on the device.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace zarn {

class Path;

class FileStream : public IStringStream {
public:
  // Creates or truncates the file for reading and writing.
  static std::shared_ptr<FileStream> Create(const Path& path);
  // An existing file, for reading only or for reading and appending.
  static std::shared_ptr<FileStream> Open(const Path& path, bool readOnly);

  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  std::size_t Read(char* buffer, std::size_t length) override;
  std::size_t Write(const char* data, std::size_t length) override;
  void SeekFront() override;
  bool IsEmpty() const override { return size_ == 0; }
  bool IsValid() const override { return lastError_ == 0; }
  std::int32_t GetLastError() const override { return lastError_; }
  std::uint64_t GetSize() const override { return size_; }
  // The whole file; the read offset does not move.
  std::string ToString() const override;
  void Close();

private:
  FileStream(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

  std::FILE* file_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
  std::int32_t lastError_ = 0;
};

}  // namespace zarn
