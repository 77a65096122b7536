#include "compression/compression.h"

#include <limits>

#include <fmt/format.h>
#include <zlib.h>

namespace tavrel::compression {

namespace {

const Bytef* input(const QByteArray& data) { return reinterpret_cast<const Bytef*>(data.constData()); }

// QByteArray sizes are int; a buffer beyond that cannot be returned.
void checkFits(uLongf size, const char* operation) {
  if (size > static_cast<uLongf>(std::numeric_limits<int>::max())) {
    throw FailedCompressionError(fmt::format("QByteArray {} failed. ZLib error code {}.", operation, Z_BUF_ERROR));
  }
}

}  // namespace

QByteArray compress(const QByteArray& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  checkFits(size, "compression");
  QByteArray output(static_cast<int>(size), Qt::Uninitialized);
  const int result =
      ::compress(reinterpret_cast<Bytef*>(output.data()), &size, input(data), static_cast<uLong>(data.size()));
  if (result != Z_OK) {
    throw FailedCompressionError(fmt::format("QByteArray compression failed. ZLib error code {}.", result));
  }
  output.resize(static_cast<int>(size));
  return output;
}

QByteArray decompress(const QByteArray& data) {
  uLongf capacity = static_cast<uLongf>(data.size()) * 2;
  for (;;) {
    checkFits(capacity, "decompression");
    QByteArray output(static_cast<int>(capacity), Qt::Uninitialized);
    uLongf size = capacity;
    const int result =
        ::uncompress(reinterpret_cast<Bytef*>(output.data()), &size, input(data), static_cast<uLong>(data.size()));
    if (result == Z_OK) {
      output.resize(static_cast<int>(size));
      return output;
    }
    // Z_BUF_ERROR also stands for a truncated input; only a full output buffer means "too small".
    if (result == Z_BUF_ERROR && size == capacity && capacity > 0) {
      capacity *= 2;
      continue;
    }
    throw FailedCompressionError(fmt::format("QByteArray decompression failed. ZLib error code {}.", result));
  }
}

}  // namespace tavrel::compression
