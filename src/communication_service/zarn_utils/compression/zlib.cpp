#include "communication_service/zarn_utils/compression/zlib.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "communication_service/zarn_utils/memory/zarn_allocator.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace zarn::compression::zlib {

namespace {

constexpr std::size_t kWholeStreamChunk = 131072;
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 9;
constexpr int kGzipOperatingSystem = 11;

voidpf ZarnZlibAlloc(voidpf, uInt items, uInt size) { return memory::TaggedCalloc(items, size, "zlib"); }

void ZarnZlibFree(voidpf, voidpf address) { memory::zarnFree(address); }

// Ends the stream on every path out of the caller.
class DeflateGuard {
public:
  explicit DeflateGuard(z_stream& stream) : stream_(stream) {}
  ~DeflateGuard() { deflateEnd(&stream_); }

private:
  z_stream& stream_;
};

class InflateGuard {
public:
  explicit InflateGuard(z_stream& stream) : stream_(stream) {}
  ~InflateGuard() { inflateEnd(&stream_); }

private:
  z_stream& stream_;
};

}  // namespace

void InitZStream(z_stream_s& stream) {
  stream.zalloc = ZarnZlibAlloc;
  stream.zfree = ZarnZlibFree;
  stream.opaque = Z_NULL;
}

std::int32_t SetupGzipHeader(z_stream_s& stream, gz_header_s& header) {
  std::memset(&header, 0, sizeof header);
  header.os = kGzipOperatingSystem;
  return deflateSetHeader(&stream, &header);
}

namespace internals {

std::int32_t InitGzipDeflate(z_stream_s& stream, gz_header_s& header) {
  InitZStream(stream);
  const int result =
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
  if (result != Z_OK) return result;
  const int headerResult = SetupGzipHeader(stream, header);
  if (headerResult != Z_OK) deflateEnd(&stream);
  return headerResult;
}

std::int32_t InitGzipInflate(z_stream_s& stream) {
  InitZStream(stream);
  return inflateInit2(&stream, kGzipWindowBits);
}

}  // namespace internals

std::int32_t Compress(IStringStream& input, IStringStream& output, std::int32_t format) {
  z_stream stream{};
  gz_header header;
  InitZStream(stream);
  const int result =
      format == FORMAT_GZIP ? internals::InitGzipDeflate(stream, header) : deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  if (result != Z_OK) return result;
  DeflateGuard guard(stream);

  std::vector<char> in(kWholeStreamChunk);
  std::vector<char> out(kWholeStreamChunk);
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const std::size_t read = input.Read(in.data(), in.size());
    if (!input.IsValid()) return -1;
    flush = read == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(read);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      const std::size_t produced = out.size() - stream.avail_out;
      if (produced > 0 && output.Write(out.data(), produced) < produced) return -1;
    } while (stream.avail_out == 0);
  }
  return 0;
}

std::int32_t Decompress(IStringStream& input, IStringStream& output, std::int32_t format) {
  z_stream stream{};
  InitZStream(stream);
  const int setup = format == FORMAT_GZIP ? internals::InitGzipInflate(stream) : inflateInit(&stream);
  if (setup != Z_OK) return setup;
  InflateGuard guard(stream);

  std::vector<char> in(kWholeStreamChunk);
  std::vector<char> out(kWholeStreamChunk);
  for (;;) {
    const std::size_t read = input.Read(in.data(), in.size());
    if (!input.IsValid()) return -1;
    if (read == 0) return Z_DATA_ERROR;  // the input ended inside the compressed data
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(read);
    int result = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_NEED_DICT) return Z_DATA_ERROR;
      if (result == Z_MEM_ERROR || result == Z_DATA_ERROR || result == Z_STREAM_ERROR) return result;
      const std::size_t produced = out.size() - stream.avail_out;
      if (produced > 0 && output.Write(out.data(), produced) < produced) return -1;
    } while (stream.avail_out == 0 && result != Z_STREAM_END);
    if (result == Z_STREAM_END) return 0;
  }
}

bool IsGzippedStream(IStringStream& stream) {
  if (!stream.IsValid()) return false;
  stream.SeekFront();
  unsigned char head[20];
  const std::size_t read = stream.Read(reinterpret_cast<char*>(head), sizeof head);
  return read == sizeof head && stream.IsValid() && head[0] == 0x1F && head[1] == 0x8B &&
         (head[2] == 0 || head[2] == Z_DEFLATED);
}

}  // namespace zarn::compression::zlib
