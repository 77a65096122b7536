#pragma once
// zlib helpers for bodies the client keeps compressed (the ETag cache's replies, for one).
// The output of `compress` is a plain zlib stream (RFC 1950) with no header of our own, so
// any zlib reader inflates it.
//
//   QByteArray stored = compression::compress(body);
//   QByteArray body2 = compression::decompress(stored);   // == body
//
// Both throw `FailedCompressionError` with zlib's result code when zlib refuses; an empty or
// truncated stream cannot be decompressed.

#include <QByteArray>

#include "error_handling/traced_error.h"

namespace tavrel::compression {

class FailedCompressionError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

// zlib's default level.
QByteArray compress(const QByteArray& data);
QByteArray decompress(const QByteArray& data);

}  // namespace tavrel::compression
