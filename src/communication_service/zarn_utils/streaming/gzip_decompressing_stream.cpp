#include "communication_service/zarn_utils/streaming/gzip_decompressing_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "communication_service/zarn_utils/compression/zlib.h"
#include "communication_service/zarn_utils/error.h"

namespace zarn {

namespace {

constexpr std::int32_t kGzipSetupFailed = 4;
constexpr std::int32_t kGzipDataFailed = 5;

bool GzipPassSucceeded(int result) { return result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR; }

}  // namespace

GzipDecompressingStream::GzipDecompressingStream(std::shared_ptr<IStringStream> inner)
    : inner_(std::move(inner)), header_(std::make_unique<gz_header_s>()) {
  InitWriteState();
  InitReadState();
}

GzipDecompressingStream::~GzipDecompressingStream() {
  CloseWrite();
  CloseRead();
}

void GzipDecompressingStream::InitWriteState() {
  CloseWrite();
  auto state = std::make_unique<z_stream>();
  if (compression::zlib::internals::InitGzipInflate(*state) != Z_OK) {
    lastError_ = kGzipSetupFailed;
    return;
  }
  writeState_ = std::move(state);
  writeTotal_ = 0;
}

void GzipDecompressingStream::InitReadState() {
  CloseRead();
  auto state = std::make_unique<z_stream>();
  if (compression::zlib::internals::InitGzipDeflate(*state, *header_) != Z_OK) {
    lastError_ = kGzipSetupFailed;
    return;
  }
  readState_ = std::move(state);
  readTotal_ = 0;
}

void GzipDecompressingStream::CloseWrite() {
  if (writeState_) inflateEnd(writeState_.get());
  writeState_.reset();
}

void GzipDecompressingStream::CloseRead() {
  if (readState_) deflateEnd(readState_.get());
  readState_.reset();
}

std::size_t GzipDecompressingStream::Write(const char* data, std::size_t count) {
  if (!IsValid()) return 0;
  if (!writeState_) throw InvalidStateError("Stream closed for writing");
  z_stream& stream = *writeState_;
  const char* next = data;
  std::size_t left = count;
  bool ended = false;
  for (;;) {
    if (stream.avail_in == 0 && left > 0) {
      const std::size_t slice = std::min<std::size_t>(left, std::numeric_limits<uInt>::max());
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(next));
      stream.avail_in = static_cast<uInt>(slice);
      next += slice;
      left -= slice;
    }
    char out[kBufferSize];
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (!GzipPassSucceeded(result)) {
      lastError_ = kGzipDataFailed;
      return 0;
    }
    const std::size_t produced = sizeof out - stream.avail_out;
    if (produced > 0 && inner_->Write(out, produced) < produced) {
      lastError_ = inner_->GetLastError();
      return 0;
    }
    // Bytes after the end of the compressed data are ignored.
    ended = result == Z_STREAM_END;
    // A full output buffer may leave more output pending; otherwise all input is used up.
    if (ended || (stream.avail_out != 0 && stream.avail_in == 0 && left == 0)) break;
  }
  if (ended) CloseWrite();
  writeTotal_ += count;
  maxWriteTotal_ = std::max(maxWriteTotal_, writeTotal_);
  return count;
}

std::size_t GzipDecompressingStream::Read(char* buffer, std::size_t count) {
  if (!IsValid() || !readState_) return 0;
  z_stream& stream = *readState_;
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(std::min<std::size_t>(count, std::numeric_limits<uInt>::max()));
  const uInt room = stream.avail_out;
  bool ended = false;
  while (stream.avail_out > 0 && !ended) {
    int flush = Z_NO_FLUSH;
    if (stream.avail_in == 0) {
      const std::size_t read = inner_->Read(inputBuffer_.data(), inputBuffer_.size());
      if (!inner_->IsValid()) {
        lastError_ = inner_->GetLastError();
        return 0;
      }
      stream.next_in = reinterpret_cast<Bytef*>(inputBuffer_.data());
      stream.avail_in = static_cast<uInt>(read);
      if (read == 0) flush = Z_FINISH;
    }
    const int result = deflate(&stream, flush);
    if (!GzipPassSucceeded(result)) {
      lastError_ = kGzipDataFailed;
      return 0;
    }
    ended = result == Z_STREAM_END;
  }
  const std::size_t produced = room - stream.avail_out;
  readTotal_ += produced;
  maxReadTotal_ = std::max(maxReadTotal_, readTotal_);
  if (ended) CloseRead();
  return produced;
}

void GzipDecompressingStream::SeekFront() {
  inner_->SeekFront();
  if (inner_->IsValid()) {
    InitReadState();
  } else {
    lastError_ = inner_->GetLastError();
  }
}

std::uint64_t GzipDecompressingStream::GetSize() const { return std::max(maxReadTotal_, maxWriteTotal_); }

std::string GzipDecompressingStream::ToString() const { throw NotImplementedError(); }

}  // namespace zarn
