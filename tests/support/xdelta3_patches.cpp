#include "tests/support/xdelta3_patches.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace tavrel::test_support {

std::string patternBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void writeBinaryFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(stream.good()) << file;
}

void makeXdelta3Patch(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::filesystem::path& patch) {
  std::vector<std::string> arguments{"xdelta3", "-e", "-f", "-s", source.string(), target.string(), patch.string()};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "xdelta3", nullptr, nullptr, argv.data(), environ), 0) << "xdelta3 not installed?";
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdelta3 -e failed for " << target;
}

std::string makeXdelta3PatchOfSize(const std::filesystem::path& source, const std::filesystem::path& target,
                                   const std::filesystem::path& patch, std::uint64_t patchSize) {
  std::ifstream stream(source, std::ios::binary);
  const std::string sourceBytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  const auto copied = std::min<std::size_t>(sourceBytes.size(), patchSize / 2);
  // New bytes do not compress, so the patch grows by one byte per target byte: a few rounds fit it.
  auto targetSize = static_cast<std::int64_t>(patchSize);
  for (int round = 0; round < 20; ++round) {
    auto bytes = sourceBytes.substr(0, copied) + patternBytes(static_cast<std::size_t>(targetSize) - copied, 99);
    writeBinaryFile(target, bytes);
    makeXdelta3Patch(source, target, patch);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(patch));
    if (size == static_cast<std::int64_t>(patchSize)) return bytes;
    targetSize -= size - static_cast<std::int64_t>(patchSize);
  }
  ADD_FAILURE() << "no patch of exactly " << patchSize << " bytes";
  return {};
}

}  // namespace tavrel::test_support
