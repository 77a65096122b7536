#include "compression/compression.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace tavrel::compression {
namespace {

QByteArray inflateWithZlib(const QByteArray& stream, int expectedSize) {
  QByteArray output(expectedSize, '\0');
  uLongf size = static_cast<uLongf>(expectedSize);
  EXPECT_EQ(Z_OK, ::uncompress(reinterpret_cast<Bytef*>(output.data()), &size,
                               reinterpret_cast<const Bytef*>(stream.constData()), static_cast<uLong>(stream.size())));
  output.resize(static_cast<int>(size));
  return output;
}

std::string errorText(const QByteArray& input) {
  try {
    decompress(input);
  } catch (const FailedDecompressionError& error) {
    return error.message();
  }
  return "no error";
}

TEST(CompressionTest, OutputIsAPlainZlibStreamThatRoundTrips) {
  const QByteArray body("{\"items\":[1,2,3],\"text\":\"\xc3\xa9t\xc3\xa9\"}\0tail", 40);
  const QByteArray stored = compress(body);
  ASSERT_GE(stored.size(), 2);
  EXPECT_EQ(0x78, static_cast<unsigned char>(stored[0]));  // deflate, 32 KiB window
  EXPECT_EQ(0x9c, static_cast<unsigned char>(stored[1]));  // default level
  EXPECT_EQ(body, inflateWithZlib(stored, body.size()));
  EXPECT_EQ(body, decompress(stored));
}

TEST(CompressionTest, EmptyBodyRoundTrips) {
  const QByteArray stored = compress(QByteArray());
  EXPECT_FALSE(stored.isEmpty());
  EXPECT_TRUE(decompress(stored).isEmpty());
}

TEST(CompressionTest, HighlyCompressibleBodyGrowsTheOutputUntilItFits) {
  const QByteArray body(4 * 1024 * 1024, 'a');
  const QByteArray stored = compress(body);
  EXPECT_LT(stored.size(), body.size() / 100);
  EXPECT_EQ(body, decompress(stored));
}

TEST(CompressionTest, DamagedStreamsAreRefusedWithZlibCode) {
  const QByteArray stored = compress(QByteArray(1000, 'x') + QByteArray("end"));
  EXPECT_EQ(fmt::format("QByteArray decompression failed. ZLib error code {}.", Z_DATA_ERROR),
            errorText(stored.left(stored.size() / 2)));
  EXPECT_THAT(errorText(QByteArray()), ::testing::StartsWith("QByteArray decompression failed. ZLib error code "));
  EXPECT_THAT(errorText(QByteArray("not a zlib stream")),
              ::testing::StartsWith("QByteArray decompression failed. ZLib error code "));
}

TEST(CompressionTest, StringAndByteVectorFormsRoundTripAndNameTheirType) {
  const std::string text(100000, 'q');
  EXPECT_EQ(text, decompress(compress(text)));
  EXPECT_EQ(std::string(), decompress(compress(std::string())));
  const std::vector<std::uint8_t> bytes{0, 1, 2, 255, 0, 7};
  EXPECT_EQ(bytes, decompress(compress(bytes)));
  try {
    decompress(std::string());
    FAIL() << "an empty stream decompressed";
  } catch (const FailedDecompressionError& error) {
    EXPECT_EQ(fmt::format("String decompression failed. Error code: {}", Z_DATA_ERROR), error.message());
  }
  try {
    decompress(std::vector<std::uint8_t>{1, 2, 3});
    FAIL() << "garbage decompressed";
  } catch (const FailedDecompressionError& error) {
    EXPECT_THAT(error.message(), ::testing::StartsWith("Bytes decompression failed. Error code: "));
  }
}

}  // namespace
}  // namespace tavrel::compression
