#include "diff_patching/diff_patcher_xdelta3.h"

#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "tests/support/temporary_root.h"
#include "tests/support/xdelta3_patches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

using namespace tavrel;
using diff_patching::DiffPatcherXdelta3;
using error_handling::TracedError;
using fundamentals::AbortReason;
using fundamentals::AbortSignal;
using fundamentals::PauseSignal;
using test_support::readTextFile;
using test_support::TemporaryFolder;

namespace {

constexpr std::uint64_t testSourceWindow = 128ull << 20;

struct PatchFiles {
  TemporaryFolder folder;
  std::filesystem::path source = folder.path() / "old";
  std::filesystem::path patch = folder.path() / "patch.vcdiff";
  std::filesystem::path target = folder.path() / "new.download";
  std::string expected;

  // A target of `targetSize` bytes made mostly of the source, patched in place later.
  PatchFiles(std::size_t sourceSize, std::size_t targetSize) {
    auto old = test_support::patternBytes(sourceSize, 7);
    expected = old.substr(0, std::min(sourceSize, targetSize / 2));
    expected += test_support::patternBytes(targetSize - expected.size(), 8);
    for (std::size_t i = 0; i < expected.size(); i += 9000) expected[i] = 'x';
    test_support::writeBinaryFile(source, old);
    test_support::writeBinaryFile(folder.path() / "new", expected);
    test_support::makeXdelta3Patch(source, folder.path() / "new", patch);
  }
  // The preallocated partial file, as the disk space allocation leaves it.
  void preallocateTarget(std::size_t size) { test_support::writeBinaryFile(target, std::string(size, '\0')); }
  std::string targetBytes() const { return readTextFile(target); }
};

std::string applyError(const DiffPatcherXdelta3& patcher, const PatchFiles& files) {
  try {
    patcher.apply(files.source.string(), files.patch.string(), files.target.string(), {});
  } catch (const TracedError& error) {
    return error.message();
  }
  return "no error";
}

// Children of this process that have not been reaped (zombies included).
std::size_t childProcessCount() {
  std::size_t count = 0;
  const auto self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state, parent;
    if (stat >> pid >> name >> state >> parent && parent == self) ++count;
  }
  return count;
}

}  // namespace

TEST(DiffPatcherXdelta3, FillsThePreallocatedTargetWithTheNewBytes) {
  struct Case {
    std::size_t sourceSize;
    std::size_t targetSize;
  };
  for (const auto& c : std::vector<Case>{{1000, 1}, {64 << 10, 200 << 10}, {3 << 20, 9 << 20}}) {
    SCOPED_TRACE(c.targetSize);
    PatchFiles files(c.sourceSize, c.targetSize);
    files.preallocateTarget(c.targetSize);
    std::vector<long double> fractions;
    DiffPatcherXdelta3 patcher(PauseSignal::nonPauseable_, AbortSignal::nonAbortable_, testSourceWindow);
    EXPECT_TRUE(patcher.apply(files.source.string(), files.patch.string(), files.target.string(),
                              [&](long double done) { fractions.push_back(done); }));
    EXPECT_TRUE(files.targetBytes() == files.expected);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0L);
  }
}

TEST(DiffPatcherXdelta3, FailuresThrowWithTheirMessages) {
  PatchFiles files(64 << 10, 100 << 10);
  DiffPatcherXdelta3 patcher(PauseSignal::nonPauseable_, AbortSignal::nonAbortable_, testSourceWindow);

  EXPECT_EQ(applyError(patcher, files).rfind("Cannot read output file '" + files.target.string() + "' size.", 0), 0u);

  // The whole target must be written: a target preallocated too small or too large is not patched.
  files.preallocateTarget((100 << 10) - 1);
  EXPECT_NE(applyError(patcher, files).find("is longer than the"), std::string::npos);
  files.preallocateTarget((100 << 10) + 1);
  EXPECT_NE(applyError(patcher, files).find("does not fill the"), std::string::npos);

  files.preallocateTarget(100 << 10);
  auto damaged = readTextFile(files.patch);
  damaged.resize(damaged.size() / 2);
  test_support::writeBinaryFile(files.patch, damaged);
  EXPECT_EQ(applyError(patcher, files).rfind("Error returned from Xdelta while applying a patch: '", 0), 0u);

  std::filesystem::remove(files.source);
  EXPECT_EQ(applyError(patcher, files), "Cannot open file " + files.source.string());
  EXPECT_EQ(childProcessCount(), 0u);
}

TEST(DiffPatcherXdelta3, AbortKillsTheDecodingChild) {
  PatchFiles files(1 << 20, 4 << 20);
  files.preallocateTarget(4 << 20);
  AbortSignal abort;
  DiffPatcherXdelta3 patcher(PauseSignal::nonPauseable_, abort, testSourceWindow);
  std::size_t childrenWhileRunning = 0;
  EXPECT_FALSE(patcher.apply(files.source.string(), files.patch.string(), files.target.string(), [&](long double) {
    childrenWhileRunning = childProcessCount();
    abort.signal(AbortReason::UserRequestedSuspend);
  }));
  EXPECT_EQ(childrenWhileRunning, 1u);
  EXPECT_EQ(childProcessCount(), 0u);
  EXPECT_FALSE(files.targetBytes() == files.expected);
}

TEST(DiffPatcherXdelta3, AbortWhilePausedEndsWithFalse) {
  PatchFiles files(64 << 10, 64 << 10);
  files.preallocateTarget(64 << 10);
  PauseSignal pause;
  pause.pause();
  AbortSignal abort;
  DiffPatcherXdelta3 patcher(pause, abort, testSourceWindow);
  std::thread aborter([&] { abort.signal(AbortReason::ClientShutdown); });
  EXPECT_FALSE(patcher.apply(files.source.string(), files.patch.string(), files.target.string(), {}));
  aborter.join();
  EXPECT_EQ(files.targetBytes(), std::string(64 << 10, '\0'));
  EXPECT_EQ(childProcessCount(), 0u);
}
