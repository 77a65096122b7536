#include "hashing/hashing.h"

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "service_library/logger.h"

#include <fmt/format.h>

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace tavrel::hashing {

using error_handling::TracedError;
using service_library::Logger;

namespace {

constexpr std::uint64_t md5ReadSize = 16384;
constexpr qint64 sha256ReadSize = 1 << 20;

// One digest computation of OpenSSL, which uses the processor's hashing instructions.
class EvpDigest {
public:
  explicit EvpDigest(const EVP_MD* algorithm) : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), algorithm, nullptr) != 1) {
      throw TracedError("Failed to start a digest computation.");
    }
  }

  void add(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context_.get(), data, size) != 1) throw TracedError("Failed to compute a digest.");
  }

  QByteArray result() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) {
      throw TracedError("Failed to finish a digest computation.");
    }
    return QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<int>(size));
  }

private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

QByteArray digestOf(const EVP_MD* algorithm, std::string_view text) {
  EvpDigest digest(algorithm);
  digest.add(text.data(), text.size());
  return digest.result();
}

struct FileAndPart {
  file_system::Path file;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

std::string hexadecimal(const QByteArray& digest) { return digest.toHex().toStdString(); }

std::string md5OfFilePart(const FileAndPart& part, const fundamentals::AbortSignal& abort) {
  const auto nativePath = part.file.native();
  // Asked first: a folder can be opened for reading here and would only fail at the first read.
  std::error_code ignored;
  if (std::filesystem::is_directory(nativePath, ignored))
    throw TracedError(fmt::format("The path, {}, is a directory while expecting a file to hash.", part.file.string()));
  std::ifstream stream(nativePath, std::ios::in | std::ios::binary);
  if (!stream.is_open())
    throw TracedError(fmt::format("Failed to open the file, {}, while attempting to hash it.", part.file.string()));

  stream.seekg(static_cast<std::streamoff>(part.start));
  EvpDigest hash(EVP_md5());
  std::array<char, md5ReadSize> buffer{};
  std::uint64_t remaining = part.length;
  while (remaining > 0 && stream.good()) {
    stream.read(buffer.data(), static_cast<std::streamsize>(std::min(remaining, md5ReadSize)));
    const auto bytesRead = stream.gcount();
    hash.add(buffer.data(), static_cast<std::size_t>(bytesRead));
    remaining -= static_cast<std::uint64_t>(bytesRead);
    if (abort) break;
  }

  if (abort) return {};
  if (stream.bad()) {
    throw TracedError(fmt::format("Failed to perform an MD5 hash upon file '{}', stream state {}.", part.file.string(),
                                  static_cast<int>(stream.rdstate())));
  }
  return hexadecimal(hash.result());
}

std::string emptyHasher(const file_system::Path&, const fundamentals::AbortSignal&) { return {}; }

FileHasher hasherFor(HashingFunction function) {
  switch (function) {
    case HashingFunction::Md5:
      return md5FileHasher;
    case HashingFunction::Sha256:
      return sha256FileHasher;
  }
  return emptyHasher;
}

bool verifyWith(const std::function<std::string()>& computeDigest, const file_system::Path& file,
                const std::string& expectedDigest, const fundamentals::AbortSignal& abort) {
  if (expectedDigest.empty()) return true;
  const auto digest = computeDigest();
  if (digest == expectedDigest) return true;
  // An aborted hasher gives no digest; that is not a mismatch of the file's contents.
  if (digest.empty() && abort) {
    Logger::Info("Hash verification of '{}' was aborted.", file.string());
    return false;
  }
  Logger::Info("Hash verification failed; is {}, should be {}", digest, expectedDigest);
  return false;
}

}  // namespace

std::string md5StringHasher(std::string_view text) { return hexadecimal(rawMd5(text)); }

QByteArray rawMd5(std::string_view text) { return digestOf(EVP_md5(), text); }

std::string sha256StringHasher(std::string_view text) { return hexadecimal(digestOf(EVP_sha256(), text)); }

std::string md5FileHasher(const file_system::Path& file, const fundamentals::AbortSignal& abort) {
  const auto size = file_system::fileSize(file);
  if (!size) throw TracedError(fmt::format("Failed getting the file size of '{}'.", file.string()));
  return md5OfFilePart({file, 0, *size}, abort);
}

std::string sha256FileHasher(const file_system::Path& file, const fundamentals::AbortSignal& abort) {
  QFile device(QString::fromStdString(file.native()));
  if (!device.open(QIODevice::ReadOnly)) {
    throw TracedError(fmt::format("Failed to open file '{}'. {}, Qt FileError Code: {}.", file.string(),
                                  device.errorString().toStdString(), static_cast<int>(device.error())));
  }
  if (abort) return {};
  EvpDigest hash(EVP_sha256());
  std::vector<char> buffer(sha256ReadSize);
  for (qint64 bytesRead = 0; (bytesRead = device.read(buffer.data(), sha256ReadSize)) != 0;) {
    if (bytesRead < 0) {
      throw TracedError(fmt::format("Failed to add file data from '{}'. {}, Qt FileError Code: {}.", file.string(),
                                    device.errorString().toStdString(), static_cast<int>(device.error())));
    }
    hash.add(buffer.data(), static_cast<std::size_t>(bytesRead));
  }
  if (abort) return {};
  return hexadecimal(hash.result());
}

bool verifyFile(const file_system::Path& file, const std::string& expectedDigest,
                const fundamentals::AbortSignal& abort, HashingFunction function) {
  const auto hasher = hasherFor(function);
  return verifyWith([&] { return hasher(file, abort); }, file, expectedDigest, abort);
}

bool verifyFilePart(const file_system::Path& file, std::uint64_t start, std::uint64_t length,
                    const std::string& expectedMd5, const fundamentals::AbortSignal& abort) {
  return verifyWith([&] { return md5OfFilePart({file, start, length}, abort); }, file, expectedMd5, abort);
}

}  // namespace tavrel::hashing
