#include "hashing/hashing.h"

#include "error_handling/traced_error.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

using namespace tavrel;
using fundamentals::AbortSignal;
using hashing::HashingFunction;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

namespace {

const auto& notAborted = AbortSignal::nonAbortable_;

// Digests published for these inputs (RFC 1321, FIPS 180-2).
constexpr const char* md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* sha256OfAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string recentLogsDuring(const std::function<void()>& action) {
  static const bool started = [] {
    service_library::Logger::Start("hashing_tests", (test_support::temporaryRoot() / "hashing.log").string(), "1.0",
                                   "today", {}, 8, 1, 5, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
  const std::string marker = "---- hashing marker ----";
  service_library::Logger::Info("{}", marker);
  action();
  const auto logs = service_library::Logger::GetRecentLogs();
  return logs.substr(logs.rfind(marker) + marker.size());
}

struct HashingFiles : ::testing::Test {
  TemporaryFolder folder;
  file_system::Path file(const std::string& name, const std::string& contents) {
    writeTextFile(folder.path() / name, contents);
    return file_system::Path((folder.path() / name).string());
  }
};

TEST(Hashing, TextDigests) {
  EXPECT_EQ(hashing::md5StringHasher(""), hashing::md5HashOfEmptyFile);
  EXPECT_EQ(hashing::sha256StringHasher(""), hashing::sha256HashOfEmptyFile);
  EXPECT_EQ(hashing::md5StringHasher("abc"), md5OfAbc);
  EXPECT_EQ(hashing::sha256StringHasher("abc"), sha256OfAbc);
  EXPECT_EQ(hashing::rawMd5("abc").toHex().toStdString(), md5OfAbc);
  EXPECT_EQ(hashing::rawMd5("abc").size(), 16);
  // Texts are bytes: embedded zeros count.
  EXPECT_NE(hashing::md5StringHasher(std::string("a\0", 2)), hashing::md5StringHasher("a"));
}

TEST_F(HashingFiles, WholeFileDigests) {
  const auto empty = file("empty", "");
  EXPECT_EQ(hashing::md5FileHasher(empty, notAborted), hashing::md5HashOfEmptyFile);
  EXPECT_EQ(hashing::sha256FileHasher(empty, notAborted), hashing::sha256HashOfEmptyFile);

  // Larger than several reads of the MD5 hasher, and not a multiple of them.
  std::string large(100000, '\0');
  for (std::size_t index = 0; index < large.size(); ++index) large[index] = static_cast<char>(index * 7);
  const auto big = file("big", large);
  EXPECT_EQ(hashing::md5FileHasher(big, notAborted), hashing::md5StringHasher(large));
  EXPECT_EQ(hashing::sha256FileHasher(big, notAborted), hashing::sha256StringHasher(large));

  // The published digests of a million "a" (RFC 1321 test suite, FIPS 180-2).
  const auto million = file("million", std::string(1000000, 'a'));
  EXPECT_EQ(hashing::md5FileHasher(million, notAborted), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(hashing::sha256FileHasher(million, notAborted),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST_F(HashingFiles, UnreadableFilesThrowWithTheirTexts) {
  const file_system::Path missing((folder.path() / "missing").string());
  const file_system::Path directory(folder.string());
  for (const auto& path : {missing, directory}) {
    try {
      hashing::md5FileHasher(path, notAborted);
      ADD_FAILURE();
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), "Failed getting the file size of '" + path.string() + "'.");
    }
    try {
      hashing::sha256FileHasher(path, notAborted);
      ADD_FAILURE();
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message().rfind("Failed to open file '" + path.string() + "'. ", 0), 0u) << error.message();
    }
  }
  try {
    hashing::verifyFilePart(directory, 0, 10, "x", notAborted);
    ADD_FAILURE();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The path, " + directory.string() + ", is a directory while expecting a file to hash.");
  }
  EXPECT_THROW(hashing::verifyFile(missing, "x", notAborted, HashingFunction::Sha256), error_handling::TracedError);
}

TEST_F(HashingFiles, VerifyFile) {
  const auto abc = file("abc", "abc");
  EXPECT_TRUE(hashing::verifyFile(abc, md5OfAbc, notAborted, HashingFunction::Md5));
  EXPECT_TRUE(hashing::verifyFile(abc, sha256OfAbc, notAborted, HashingFunction::Sha256));
  EXPECT_FALSE(hashing::verifyFile(abc, sha256OfAbc, notAborted, HashingFunction::Md5));

  // Nothing to verify: true without reading, even for a missing file.
  const file_system::Path missing((folder.path() / "missing").string());
  EXPECT_TRUE(hashing::verifyFile(missing, "", notAborted, HashingFunction::Md5));
  EXPECT_TRUE(hashing::verifyFilePart(missing, 0, 5, "", notAborted));

  std::string upper = md5OfAbc;
  for (auto& character : upper) character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  const auto log =
      recentLogsDuring([&] { EXPECT_FALSE(hashing::verifyFile(abc, upper, notAborted, HashingFunction::Md5)); });
  EXPECT_NE(log.find(std::string("Hash verification failed; is ") + md5OfAbc + ", should be " + upper),
            std::string::npos)
      << log;

  EXPECT_FALSE(hashing::verifyFile(abc, md5OfAbc, notAborted, static_cast<HashingFunction>(2)));
  EXPECT_TRUE(hashing::verifyFile(abc, "", notAborted, static_cast<HashingFunction>(2)));
}

TEST_F(HashingFiles, VerifyFilePartRanges) {
  const auto data = file("data", "0123456789");
  struct Case {
    std::uint64_t start, length;
    std::string coveredBytes;
  };
  const std::vector<Case> cases{
      {0, 10, "0123456789"}, {7, 3, "789"}, {2, 0, ""}, {8, 100, "89"}, {20, 5, ""},
  };
  for (const auto& [start, length, covered] : cases) {
    EXPECT_TRUE(hashing::verifyFilePart(data, start, length, hashing::md5StringHasher(covered), notAborted))
        << start << "+" << length;
  }
  EXPECT_FALSE(hashing::verifyFilePart(data, 7, 3, hashing::md5StringHasher("78"), notAborted));
}

TEST_F(HashingFiles, AbortGivesAnEmptyDigestAndAFailedVerificationThatIsNotAMismatch) {
  const auto big = file("big", std::string(1 << 20, 'x'));
  AbortSignal abort;
  abort.signal(fundamentals::AbortReason::UserRequestedSuspend);
  EXPECT_EQ(hashing::md5FileHasher(big, abort), "");
  EXPECT_EQ(hashing::sha256FileHasher(big, abort), "");

  const auto digest = hashing::md5StringHasher(std::string(1 << 20, 'x'));
  const auto log = recentLogsDuring([&] {
    EXPECT_FALSE(hashing::verifyFile(big, digest, abort, HashingFunction::Md5));
    EXPECT_FALSE(hashing::verifyFilePart(big, 0, 100, digest, abort));
  });
  EXPECT_EQ(log.find("Hash verification failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Hash verification of '" + big.string() + "' was aborted."), std::string::npos) << log;
}

}  // namespace
