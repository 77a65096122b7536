#pragma once
// Whole-stream gzip and zlib compression of the peer library's byte streams, the
// communication service's: 128 KiB working buffers, a gzip header with no name, modification
// time 0 and operating system 11, and allocation through the library's tagged hooks.
//
//   zarn_1_92_2::StringStream plain(body), packed;
//   namespace zlib = zarn_1_92_2::compression::zlib;
//   if (zlib::Compress(plain, packed, zlib::FORMAT_GZIP) != 0) { ... }
//
// Results: 0 for success, -1 when a stream fails, otherwise zlib's code (-3 for damaged or
// truncated data, -4 when memory runs out).

#include <cstdint>

#include "communication_service/zarn_utils/compression/zlib.h"
#include "peer/zarn_utils/streaming/string_stream.h"

namespace zarn_1_92_2::compression::zlib {

// 1 is gzip; any other value the zlib format.
using Format = std::int32_t;
using Result = std::int32_t;

using zarn::compression::zlib::Compress;
using zarn::compression::zlib::Decompress;
using zarn::compression::zlib::FORMAT_GZIP;
using zarn::compression::zlib::InitZStream;
using zarn::compression::zlib::IsGzippedStream;

}  // namespace zarn_1_92_2::compression::zlib
