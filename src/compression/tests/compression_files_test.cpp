#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "fundamentals/abort_signal.h"
#include "tests/support/temporary_root.h"

namespace tavrel::compression {
namespace {

using test_support::readTextFile;
using test_support::writeTextFile;

int run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

std::string sampleText() {
  std::string text;
  for (int line = 0; line < 5000; ++line) text += "line " + std::to_string(line * 7919 % 1000) + "\n";
  return text;
}

TEST(CompressionFilesTest, GzipFilesAreReadAndWrittenLikeTheGzipProgram) {
  test_support::TemporaryFolder folder;
  const auto plain = folder.path() / "plain.txt";
  writeTextFile(plain, sampleText());

  compressFile(plain.string(), (folder.path() / "ours.gz").string());
  ASSERT_EQ(0, run("gzip -dc '" + (folder.path() / "ours.gz").string() + "' > '" +
                   (folder.path() / "by-gzip.txt").string() + "'"));
  EXPECT_TRUE(sampleText() == readTextFile(folder.path() / "by-gzip.txt"));

  ASSERT_EQ(0, run("gzip -c '" + plain.string() + "' > '" + (folder.path() / "theirs.gz").string() + "'"));
  decompressFile((folder.path() / "theirs.gz").string(), (folder.path() / "ours.txt").string());
  EXPECT_TRUE(sampleText() == readTextFile(folder.path() / "ours.txt"));

  EXPECT_THROW(compressFile((folder.path() / "missing").string(), (folder.path() / "x.gz").string()),
               FailedCompressionError);
  writeTextFile(folder.path() / "bad.gz", "\x1f\x8b\x08garbage that is no deflate stream");
  EXPECT_THROW(decompressFile((folder.path() / "bad.gz").string(), (folder.path() / "bad.txt").string()),
               FailedDecompressionError);
}

TEST(CompressionFilesTest, FolderArchivesRoundTripThroughTheZipPrograms) {
  test_support::TemporaryFolder folder;
  writeTextFile(folder.path() / "source/a.txt", "alpha");
  writeTextFile(folder.path() / "source/sub/b.txt", sampleText());
  const auto archive = (folder.path() / "ours.zip").string();

  compressDirectory((folder.path() / "source").string(), archive);
  ASSERT_EQ(0, run("unzip -o '" + archive + "' -d '" + (folder.path() / "by-unzip").string() + "'"));
  EXPECT_TRUE(sampleText() == readTextFile(folder.path() / "by-unzip/sub/b.txt"));
  EXPECT_THROW(compressDirectory((folder.path() / "source").string(), archive), FailedCompressionError);

  ASSERT_EQ(0, run("cd '" + (folder.path() / "source").string() + "' && zip -r '" +
                   (folder.path() / "theirs.zip").string() + "' a.txt sub"));
  decompressDirectory((folder.path() / "theirs.zip").string(), (folder.path() / "ours").string());
  EXPECT_EQ("alpha", readTextFile(folder.path() / "ours/a.txt"));
  EXPECT_TRUE(sampleText() == readTextFile(folder.path() / "ours/sub/b.txt"));

  std::ostringstream first;
  EXPECT_TRUE(zip_algorithms::uncompressAsOneFileToStream((folder.path() / "theirs.zip").string(), first));
  EXPECT_EQ("alpha", first.str());

  fundamentals::AbortSignal aborted;
  aborted.signal(fundamentals::AbortReason::ClientShutdown);
  EXPECT_FALSE(zip_algorithms::uncompressToFolder((folder.path() / "theirs.zip").string(),
                                                  (folder.path() / "aborted").string(), aborted));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "aborted/a.txt"));
}

TEST(CompressionFilesTest, ArchiveEntriesLeavingTheTargetFolderAreRefused) {
  test_support::TemporaryFolder folder;
  writeTextFile(folder.path() / "work/inside/escape.txt", "outside");
  // zip keeps the "../" of a relative name, as a hostile archive would carry it.
  ASSERT_EQ(0, run("cd '" + (folder.path() / "work/inside").string() + "' && zip '" +
                   (folder.path() / "evil.zip").string() + "' ../inside/escape.txt"));
  const auto target = folder.path() / "target/deeper";
  EXPECT_FALSE(zip_algorithms::uncompressToFolder((folder.path() / "evil.zip").string(), target.string(),
                                                  fundamentals::AbortSignal::nonAbortable_));
  EXPECT_THROW(decompressDirectory((folder.path() / "evil.zip").string(), target.string()), FailedDecompressionError);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "target/inside/escape.txt"));
}

}  // namespace
}  // namespace tavrel::compression
