#pragma once
// Digests of texts and files, and verification of files against expected digests.
// Digests are lower-case hexadecimal text (32 characters for MD5, 64 for SHA-256)
// and are compared exactly, letter case included. OpenSSL computes them, with the
// processor's hashing instructions where it has them.
//
//   auto key = hashing::md5StringHasher(loginName);
//   if (!hashing::verifyFile(path, expectedMd5, abort, hashing::HashingFunction::Md5)) { ... }
//   bool chunkOk = hashing::verifyFilePart(partialFile, offset, size, chunkMd5, abort);
//
// File hashers give an empty text when the abort signal is raised; files that cannot
// be sized, opened or read make them throw `TracedError`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QByteArray;

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::file_system {
class Path;
}

namespace tavrel::hashing {

enum class HashingFunction : std::int32_t {
  Md5 = 0,
  Sha256 = 1,
};

// The digests of empty input, so that empty files are recognised without hashing.
inline constexpr std::string_view md5HashOfEmptyFile = "d41d8cd98f00b204e9800998ecf8427e";
inline constexpr std::string_view sha256HashOfEmptyFile =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The shape of `md5FileHasher` and `sha256FileHasher`.
using FileHasher = std::function<std::string(const file_system::Path&, const fundamentals::AbortSignal&)>;

std::string md5StringHasher(std::string_view text);
// The 16 raw bytes of the MD5 digest.
QByteArray rawMd5(std::string_view text);
std::string sha256StringHasher(std::string_view text);

// Reads 16 KiB at a time and stops within one read of an abort.
std::string md5FileHasher(const file_system::Path& file, const fundamentals::AbortSignal& abort);
// Tests the abort signal only before and after reading the whole file.
std::string sha256FileHasher(const file_system::Path& file, const fundamentals::AbortSignal& abort);

// True when the file's digest equals `expectedDigest`, and also when `expectedDigest` is
// empty (nothing to verify; the file is not read). False when aborted.
bool verifyFile(const file_system::Path& file, const std::string& expectedDigest,
                const fundamentals::AbortSignal& abort, HashingFunction function);
// `verifyFile` with the MD5 of `length` bytes from `start` (fewer when the file ends first).
bool verifyFilePart(const file_system::Path& file, std::uint64_t start, std::uint64_t length,
                    const std::string& expectedMd5, const fundamentals::AbortSignal& abort);

}  // namespace tavrel::hashing
