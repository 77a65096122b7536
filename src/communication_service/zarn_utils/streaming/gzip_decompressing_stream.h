#pragma once
// A two-way gzip filter over another stream: writing gzip bytes to it writes their payload to
// the inner stream, and reading from it gives the inner stream's contents gzip-compressed.
// Download bodies are unpacked into a file as they arrive; uploads are packed as they are read.
//
//   auto file = zarn::FileStream::Create(path);
//   zarn::GzipDecompressingStream unpacker(file);
//   unpacker.Write(received, count);           // the payload lands in the file
//
//   zarn::GzipDecompressingStream packer(std::make_shared<zarn::StringStream>(body));
//   std::size_t n = packer.Read(buffer, sizeof buffer);   // gzip bytes
//
// Errors: 4 when zlib cannot be set up, 5 when zlib fails on the data, otherwise the inner
// stream's code. Writing after the compressed data has ended throws `InvalidStateError`; bytes
// that follow the end of the compressed data within one write are ignored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "communication_service/zarn_utils/streaming/string_stream.h"

struct z_stream_s;
struct gz_header_s;

namespace zarn {

class GzipDecompressingStream : public IStringStream {
public:
  explicit GzipDecompressingStream(std::shared_ptr<IStringStream> inner);
  ~GzipDecompressingStream() override;
  GzipDecompressingStream(const GzipDecompressingStream&) = delete;
  GzipDecompressingStream& operator=(const GzipDecompressingStream&) = delete;

  // Gzip bytes of the inner stream's contents.
  std::size_t Read(char* buffer, std::size_t count) override;
  // Unpacks gzip bytes into the inner stream; returns `count` unless it failed.
  std::size_t Write(const char* data, std::size_t count) override;
  // Rewinds the inner stream and starts compressing it again.
  void SeekFront() override;
  bool IsEmpty() const override { return GetSize() == 0; }
  bool IsValid() const override { return lastError_ == 0; }
  std::int32_t GetLastError() const override { return lastError_; }
  // The larger of the most bytes produced by reads and the most accepted by writes.
  std::uint64_t GetSize() const override;
  // Throws `NotImplementedError`.
  std::string ToString() const override;

  std::shared_ptr<IStringStream> GetInnerStream() const { return inner_; }
  void CloseWrite();
  void CloseRead();
  void InitReadState();
  void InitWriteState();

private:
  static constexpr std::size_t kBufferSize = 16384;

  std::int32_t lastError_ = 0;
  std::shared_ptr<IStringStream> inner_;
  std::unique_ptr<z_stream_s> writeState_;
  std::unique_ptr<z_stream_s> readState_;
  std::unique_ptr<gz_header_s> header_;
  std::array<char, kBufferSize> inputBuffer_;
  std::uint64_t readTotal_ = 0;
  std::uint64_t maxReadTotal_ = 0;
  std::uint64_t writeTotal_ = 0;
  std::uint64_t maxWriteTotal_ = 0;
};

}  // namespace zarn
