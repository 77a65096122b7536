#include "platform/xdelta3/xdelta3_decoder.h"

#include "tests/support/temporary_root.h"
#include "tests/support/xdelta3_patches.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>

using namespace tavrel;
using platform::xdelta3::ReadStatus;
using platform::xdelta3::Xdelta3Decoder;
using test_support::TemporaryFolder;

namespace {

constexpr std::chrono::milliseconds decoderWait{200};

struct DecoderFiles {
  TemporaryFolder folder;
  std::filesystem::path source = folder.path() / "source";
  std::filesystem::path patch = folder.path() / "patch";
  std::string target;

  DecoderFiles(std::size_t size) {
    auto old = test_support::patternBytes(size, 1);
    target = old;
    // Changes at the start, in the middle and a tail the source never had.
    for (std::size_t i = 0; i < target.size(); i += 4096) target[i] = static_cast<char>(target[i] ^ 0x5a);
    target += test_support::patternBytes(size / 4 + 10, 2);
    test_support::writeBinaryFile(source, old);
    test_support::writeBinaryFile(folder.path() / "target", target);
    test_support::makeXdelta3Patch(source, folder.path() / "target", patch);
  }
};

}  // namespace

TEST(Xdelta3Decoder, DecodesToTheTargetBytesAndExitsCleanly) {
  DecoderFiles files(3 << 20);
  Xdelta3Decoder decoder(files.source.string(), files.patch.string(), 1 << 20);
  std::string decoded;
  std::string chunk;
  for (;;) {
    const auto status = decoder.read(chunk, decoderWait);
    if (status == ReadStatus::End) break;
    decoded += chunk;
  }
  EXPECT_EQ(decoder.finish(), 0) << decoder.errorText();
  EXPECT_TRUE(decoded == files.target);
}

TEST(Xdelta3Decoder, CorruptPatchEndsWithAnErrorAndAMessage) {
  DecoderFiles files(64 << 10);
  test_support::writeBinaryFile(files.patch, "\xd6\xc3\xc4\x00 not really a patch");
  Xdelta3Decoder decoder(files.source.string(), files.patch.string());
  std::string chunk;
  while (decoder.read(chunk, decoderWait) != ReadStatus::End) {}
  EXPECT_NE(decoder.finish(), 0);
  EXPECT_FALSE(decoder.errorText().empty());
}

TEST(Xdelta3Decoder, KillEndsTheChildAndReapsIt) {
  DecoderFiles files(4 << 20);
  Xdelta3Decoder decoder(files.source.string(), files.patch.string());
  std::string chunk;
  // Waits for the first output, so the child is certainly running.
  while (decoder.read(chunk, decoderWait) == ReadStatus::Timeout) {}
  const pid_t pid = decoder.pid();
  decoder.kill();
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(decoder.read(chunk, decoderWait), ReadStatus::End);
}
