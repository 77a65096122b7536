#pragma once
// Whole-stream gzip and zlib compression of the service's byte streams (request bodies and
// cloud-save uploads are gzip). Work happens in fixed 128 KiB buffers, so memory use does not
// grow with the data. Every zlib stream allocates through the service's allocator hooks.
//
//   zarn::StringStream plain(body), packed;
//   if (zarn::compression::zlib::Compress(plain, packed, zarn::compression::zlib::FORMAT_GZIP) != 0) { ... }
//
// The gzip header written here carries no name, modification time 0 and operating system 11.

#include <cstdint>

struct z_stream_s;
struct gz_header_s;

namespace zarn {
class IStringStream;
}

namespace zarn::compression::zlib {

// Any other format value means the zlib format.
inline constexpr std::int32_t FORMAT_GZIP = 1;

// 0 on success, zlib's code when it cannot be set up, -1 when a stream fails.
std::int32_t Compress(IStringStream& input, IStringStream& output, std::int32_t format);
// 0 on success, zlib's code when it cannot be set up, -1 when a stream fails, -3 for corrupt or
// truncated data, or inflate's own error code. Gzip input only for `FORMAT_GZIP`. Input after
// the end of the compressed data is ignored.
std::int32_t Decompress(IStringStream& input, IStringStream& output, std::int32_t format);
// True when the first 20 bytes read after seeking to the front start a gzip member. The read
// position is left after them.
bool IsGzippedStream(IStringStream& stream);

// Fills `header` with the service's gzip header and hands it to the deflate stream.
std::int32_t SetupGzipHeader(z_stream_s& stream, gz_header_s& header);
// Routes the stream's allocations through the service's allocator hooks, zero-filled.
void InitZStream(z_stream_s& stream);

namespace internals {
// Set up a stream (allocator hooks included) that writes gzip with the service's header, or
// reads gzip only; zlib's result. A stream set up successfully is ended by the caller.
std::int32_t InitGzipDeflate(z_stream_s& stream, gz_header_s& header);
std::int32_t InitGzipInflate(z_stream_s& stream);
}  // namespace internals

}  // namespace zarn::compression::zlib
