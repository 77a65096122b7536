#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "communication_service/zarn_utils/compression/zlib.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/memory/zarn_allocator.h"
#include "communication_service/zarn_utils/streaming/gzip_decompressing_stream.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace {

namespace zlib = zarn::compression::zlib;

// "hello gzip\n" as written by the gzip program.
const std::string kGzipFromTool(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c\xe0"
    "\x02\x00\x39\x7c\x63\x56\x0b\x00\x00\x00",
    31);

// Text that compresses, long enough to cross several 128 KiB buffers.
std::string Payload(std::size_t size) {
  std::mt19937 random(7);
  std::string text;
  while (text.size() < size) text += "line " + std::to_string(random() % 1000) + "\n";
  text.resize(size);
  return text;
}

std::string Compressed(const std::string& plain, std::int32_t format) {
  zarn::StringStream input(plain), output;
  EXPECT_EQ(zlib::Compress(input, output, format), 0);
  return output.ToString();
}

std::int32_t DecompressInto(const std::string& packed, std::string& plain, std::int32_t format) {
  zarn::StringStream input(packed), output;
  const std::int32_t result = zlib::Decompress(input, output, format);
  plain = output.ToString();
  return result;
}

TEST(ZlibCompression, EmptyGzipCarriesTheServicesHeader) {
  const std::string packed = Compressed("", zlib::FORMAT_GZIP);
  ASSERT_GE(packed.size(), 10u);
  EXPECT_EQ(packed.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x0b", 10));
  std::string plain = "x";
  EXPECT_EQ(DecompressInto(packed, plain, zlib::FORMAT_GZIP), 0);
  EXPECT_EQ(plain, "");
}

TEST(ZlibCompression, RoundTripsLargeDataInBothFormats) {
  const std::string original = Payload(700'000);
  for (const std::int32_t format : {zlib::FORMAT_GZIP, 0}) {
    const std::string packed = Compressed(original, format);
    EXPECT_LT(packed.size(), original.size());
    std::string plain;
    EXPECT_EQ(DecompressInto(packed, plain, format), 0);
    EXPECT_EQ(plain, original);
  }
  // zlib's own one-shot decoder reads the zlib format.
  const std::string packed = Compressed(original, 0);
  std::string plain(original.size(), '\0');
  uLongf length = plain.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                       packed.size()),
            Z_OK);
  EXPECT_EQ(plain, original);
}

TEST(ZlibCompression, DecompressReadsTheGzipToolAndRefusesBadInput) {
  std::string plain;
  EXPECT_EQ(DecompressInto(kGzipFromTool + "trailing", plain, zlib::FORMAT_GZIP), 0);
  EXPECT_EQ(plain, "hello gzip\n");

  const std::string packed = Compressed(Payload(300'000), zlib::FORMAT_GZIP);
  EXPECT_EQ(DecompressInto(packed.substr(0, packed.size() / 2), plain, zlib::FORMAT_GZIP), -3);
  EXPECT_EQ(DecompressInto(Compressed("zlib data", 0), plain, zlib::FORMAT_GZIP), Z_DATA_ERROR);
  EXPECT_EQ(DecompressInto("", plain, zlib::FORMAT_GZIP), -3);
}

TEST(ZlibCompression, IsGzippedStreamNeedsTwentyBytesThatStartAGzipMember) {
  zarn::StringStream nineteen(kGzipFromTool.substr(0, 19));
  EXPECT_FALSE(zlib::IsGzippedStream(nineteen));
  zarn::StringStream gzip(kGzipFromTool);
  EXPECT_TRUE(zlib::IsGzippedStream(gzip));
  char next = 0;
  EXPECT_EQ(gzip.Read(&next, 1), 1u);
  EXPECT_EQ(next, kGzipFromTool[20]);
  zarn::StringStream plain(std::string(40, 'a'));
  EXPECT_FALSE(zlib::IsGzippedStream(plain));
}

std::string* seenTags = nullptr;

void* TaggingMalloc(std::uint32_t size, const char* tag) {
  *seenTags += std::string(tag) + ";";
  return std::malloc(size);
}

TEST(ZlibCompression, AllocatesThroughTheAllocatorHooks) {
  std::string tags;
  seenTags = &tags;
  const auto previous = zarn::memory::zarnMalloc;
  zarn::memory::zarnMalloc = TaggingMalloc;
  const std::string packed = Compressed("abc", zlib::FORMAT_GZIP);
  zarn::memory::zarnMalloc = previous;
  EXPECT_NE(tags.find("zlib;"), std::string::npos);
  EXPECT_EQ(tags.find_first_not_of("zlib;"), std::string::npos);
}

TEST(StringStream, ConsumeReadDropsWhatWasRead) {
  zarn::StringStream stream;
  EXPECT_EQ(stream.Write("0123456789", 10), 10u);
  char buffer[16];
  EXPECT_EQ(stream.Read(buffer, 4), 4u);
  EXPECT_EQ(stream.ConsumeRead(), 4u);
  EXPECT_EQ(stream.GetSize(), 6u);
  EXPECT_EQ(stream.ToString(), "456789");
  EXPECT_EQ(stream.Read(buffer, 16), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(stream.Consume(100), 6u);
  EXPECT_TRUE(stream.IsEmpty());
  EXPECT_EQ(stream.Read(buffer, 16), 0u);
}

TEST(StreamUtils, ComparesAndCopiesBlockByBlock) {
  const std::string text = Payload(10'000);
  zarn::StringStream first(text), second(text), shorter(text.substr(1));
  EXPECT_FALSE(zarn::StreamUtils::AreEqual(first, shorter));
  char probe;
  EXPECT_EQ(first.Read(&probe, 1), 1u) << "different sizes are refused without reading";
  EXPECT_EQ(probe, text[0]);
  first.SeekFront();
  EXPECT_TRUE(zarn::StreamUtils::AreEqual(first, second));

  std::string changed = text;
  changed[9'000] ^= 1;
  zarn::StringStream original(text), different(changed);
  EXPECT_FALSE(zarn::StreamUtils::AreEqual(original, different));

  zarn::StringStream source(text), target;
  EXPECT_TRUE(zarn::StreamUtils::Copy(source, target));
  EXPECT_EQ(target.ToString(), text);
}

// Takes nothing, as a full disk would.
class RefusingStream : public zarn::StringStream {
public:
  std::size_t Write(const char*, std::size_t) override { return 0; }
  std::int32_t GetLastError() const override { return 3; }
};

TEST(GzipDecompressingStream, UnpacksWritesIntoTheInnerStreamAndClosesAtTheEnd) {
  const std::string original = Payload(200'000);
  const std::string packed = Compressed(original, zlib::FORMAT_GZIP);
  auto inner = std::make_shared<zarn::StringStream>();
  zarn::GzipDecompressingStream stream(inner);
  const std::size_t half = packed.size() / 2;
  EXPECT_EQ(stream.Write(packed.data(), half), half);
  EXPECT_EQ(stream.Write(packed.data() + half, packed.size() - half), packed.size() - half);
  EXPECT_EQ(inner->ToString(), original);
  EXPECT_TRUE(stream.IsValid());
  EXPECT_EQ(stream.GetSize(), packed.size());
  try {
    stream.Write("x", 1);
    FAIL() << "a write after the end must throw";
  } catch (const zarn::InvalidStateError& error) {
    EXPECT_EQ(error.ToString(), "InvalidStateError: Stream closed for writing");
  }
  EXPECT_THROW(stream.ToString(), zarn::NotImplementedError);
}

TEST(GzipDecompressingStream, ReportsBadDataAndInnerFailures) {
  zarn::GzipDecompressingStream garbage(std::make_shared<zarn::StringStream>());
  EXPECT_EQ(garbage.Write("not gzip at all", 15), 0u);
  EXPECT_EQ(garbage.GetLastError(), 5);
  EXPECT_EQ(garbage.Write(kGzipFromTool.data(), kGzipFromTool.size()), 0u) << "an invalid stream takes nothing";

  zarn::GzipDecompressingStream full(std::make_shared<RefusingStream>());
  EXPECT_EQ(full.Write(kGzipFromTool.data(), kGzipFromTool.size()), 0u);
  EXPECT_EQ(full.GetLastError(), 3);
}

TEST(GzipDecompressingStream, ReadingPacksTheInnerStreamAndSeekFrontStartsAgain) {
  const std::string original = Payload(150'000);
  zarn::GzipDecompressingStream stream(std::make_shared<zarn::StringStream>(original));
  const auto readAll = [&stream] {
    std::string packed;
    char buffer[1000];
    while (std::size_t count = stream.Read(buffer, sizeof buffer)) packed.append(buffer, count);
    return packed;
  };
  const std::string packed = readAll();
  ASSERT_TRUE(stream.IsValid());
  EXPECT_EQ(packed[9], '\x0b');
  std::string plain;
  EXPECT_EQ(DecompressInto(packed, plain, zlib::FORMAT_GZIP), 0);
  EXPECT_EQ(plain, original);
  EXPECT_EQ(stream.GetSize(), packed.size());
  stream.SeekFront();
  EXPECT_EQ(readAll(), packed);
}

}  // namespace
