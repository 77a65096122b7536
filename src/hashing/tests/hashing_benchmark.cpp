// Speed of the file hashers against OpenSSL's EVP interface reading the same file, printed as
// MiB/s and ratios. Run on its own (ctest -L bench); TAVREL_HASHING_BENCHMARK_MIB sets the
// size of the generated file (1024 by default).
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "hashing/hashing.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t benchmarkMebibytes() {
  const char* text = std::getenv("TAVREL_HASHING_BENCHMARK_MIB");
  return text && *text ? std::strtoull(text, nullptr, 10) : 1024;
}

void writeRandomFile(const std::filesystem::path& file, std::uint64_t mebibytes) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
  std::ofstream out(file, std::ios::binary);
  for (std::uint64_t written = 0; written < mebibytes; ++written) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  ASSERT_TRUE(out.good());
}

// The digest straight from EVP, reading 1 MiB at a time.
std::string evpFileDigest(const std::filesystem::path& file, const EVP_MD* algorithm) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, algorithm, nullptr);
  std::vector<char> buffer(1 << 20);
  std::ifstream in(file, std::ios::binary);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_MD_CTX_free(context);
  std::string hex;
  for (unsigned int index = 0; index < size; ++index) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[index]);
    hex += pair;
  }
  return hex;
}

double secondsOf(const std::function<std::string()>& hash, std::string& digest) {
  const auto start = Clock::now();
  digest = hash();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(HashingBenchmark, FileHashersAgainstEvp) {
  const auto mebibytes = benchmarkMebibytes();
  tavrel::test_support::TemporaryFolder folder;
  const auto file = folder.path() / "benchmark.bin";
  writeRandomFile(file, mebibytes);
  const tavrel::file_system::Path path(file.string());
  const auto& notAborted = tavrel::fundamentals::AbortSignal::nonAbortable_;

  struct Pair {
    const char* name;
    std::function<std::string()> hasher;
    std::function<std::string()> evp;
  };
  const std::vector<Pair> pairs = {
      {"MD5", [&] { return tavrel::hashing::md5FileHasher(path, notAborted); },
       [&] { return evpFileDigest(file, EVP_md5()); }},
      {"SHA-256", [&] { return tavrel::hashing::sha256FileHasher(path, notAborted); },
       [&] { return evpFileDigest(file, EVP_sha256()); }},
  };
  evpFileDigest(file, EVP_md5());  // the file is read once before timing, so every run finds it cached
  for (const auto& pair : pairs) {
    std::string hasherDigest, evpDigest;
    const double hasherSeconds = secondsOf(pair.hasher, hasherDigest);
    const double evpSeconds = secondsOf(pair.evp, evpDigest);
    EXPECT_EQ(hasherDigest, evpDigest) << pair.name;
    std::printf("%-8s %llu MiB: file hasher %.2f s (%.0f MiB/s), EVP %.2f s (%.0f MiB/s), ratio hasher/EVP %.2f\n",
                pair.name, static_cast<unsigned long long>(mebibytes), hasherSeconds, mebibytes / hasherSeconds,
                evpSeconds, mebibytes / evpSeconds, hasherSeconds / evpSeconds);
  }
}

}  // namespace
