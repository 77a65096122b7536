// Patching speed of DiffPatcherXdelta3 against the xdelta3 program decoding the same patch into
// a file on its own, in the same run; run with `ctest -L bench`.

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diff_patching/diff_patcher_xdelta3.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "tests/support/temporary_root.h"
#include "tests/support/xdelta3_patches.h"

extern char** environ;

namespace tavrel::diff_patching {
namespace {

using Seconds = std::chrono::duration<double>;

constexpr std::size_t sourceSize = 64u << 20;
constexpr int rounds = 3;

// An update of the kind games ship: most blocks kept, some changed, some moved, new data at the end.
std::string updatedBytes(const std::string& source) {
  std::string target;
  target.reserve(source.size() + (16u << 20));
  constexpr std::size_t block = 1u << 20;
  for (std::size_t offset = 0; offset < source.size(); offset += block) {
    const auto index = offset / block;
    if (index % 7 == 3) {
      target += test_support::patternBytes(block, static_cast<std::uint32_t>(index));
    } else if (index % 11 == 5 && offset >= 2 * block) {
      target += source.substr(offset - 2 * block, block);
    } else {
      target += source.substr(offset, block);
    }
  }
  target += test_support::patternBytes(16u << 20, 1234);
  return target;
}

void runXdelta3(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawnp(&pid, "xdelta3", nullptr, nullptr, argv.data(), environ));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PatchingBenchmark, PatcherAgainstTheXdelta3ProgramOnTheSamePatch) {
  test_support::TemporaryFolder folder;
  const auto source = folder.path() / "old.bin";
  const auto newFile = folder.path() / "new.bin";
  const auto patch = folder.path() / "update.vcdiff";
  const auto sourceBytes = test_support::patternBytes(sourceSize, 77);
  const auto targetBytes = updatedBytes(sourceBytes);
  test_support::writeBinaryFile(source, sourceBytes);
  test_support::writeBinaryFile(newFile, targetBytes);
  test_support::makeXdelta3Patch(source, newFile, patch);

  const auto reference = folder.path() / "reference.bin";
  const auto target = folder.path() / "target.bin.download";
  Seconds bestReference{1e9}, bestPatcher{1e9};
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    runXdelta3({"xdelta3", "-d", "-f", "-s", source.string(), patch.string(), reference.string()});
    bestReference = std::min<Seconds>(bestReference, std::chrono::steady_clock::now() - start);

    // The partial file is preallocated at the target's size, as the downloader leaves it.
    std::filesystem::remove(target);
    std::filesystem::copy_file(reference, target);
    std::filesystem::resize_file(target, 0);
    std::filesystem::resize_file(target, targetBytes.size());
    DiffPatcherXdelta3 patcher(fundamentals::PauseSignal::nonPauseable_, fundamentals::AbortSignal::nonAbortable_,
                               128u << 20);
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(patcher.apply(source.string(), patch.string(), target.string(), {}));
    bestPatcher = std::min<Seconds>(bestPatcher, std::chrono::steady_clock::now() - start);
  }
  EXPECT_TRUE(test_support::readTextFile(target) == targetBytes);

  const double megabytes = static_cast<double>(targetBytes.size()) / 1048576.0;
  std::cout << "Patch: " << std::filesystem::file_size(patch) / 1048576.0 << " MiB turning " << sourceSize / 1048576.0
            << " MiB into " << megabytes << " MiB (best of " << rounds << ")\n"
            << "xdelta3 program writing its own file: " << megabytes / bestReference.count() << " MiB/s\n"
            << "DiffPatcherXdelta3 into the preallocated target: " << megabytes / bestPatcher.count() << " MiB/s ("
            << bestReference.count() / bestPatcher.count() << " of the program's speed)\n";
}

}  // namespace
}  // namespace tavrel::diff_patching
