#include "operating_system/file_locker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "operating_system/operating_system_errors.h"
#include "tests/support/temporary_root.h"

namespace tavrel::operating_system {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string bytesFile(const fs::path& file, std::string bytes, std::size_t size = 64) {
  bytes.resize(std::max(size, bytes.size()), '\0');
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

// Holds an exclusive lock on the file in another process until stopped.
class LockHolder {
public:
  explicit LockHolder(const std::string& file) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      const int descriptor = open(file.c_str(), O_RDONLY);
      const char state = descriptor >= 0 && flock(descriptor, LOCK_EX) == 0 ? 'y' : 'n';
      [[maybe_unused]] auto written = write(ready[1], &state, 1);
      pause();
      _exit(0);
    }
    char state = 'n';
    EXPECT_EQ(read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'y');
    close(ready[0]);
    close(ready[1]);
  }
  ~LockHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

private:
  pid_t pid_ = 0;
};

class FileLockerTest : public ::testing::Test {
protected:
  test_support::TemporaryFolder folder_;
};

TEST_F(FileLockerTest, OnlyProgramsAndScriptsNeedLocks) {
  const auto dir = folder_.path();
  struct Case {
    std::string path;
    bool executable;
  };
  fs::create_directories(dir / "folder.sh");
  const Case cases[] = {
      {bytesFile(dir / "game",
                 "\x7f"
                 "ELF\x02\x01\x01"),
       true},
      {bytesFile(dir / "macho64", "\xcf\xfa\xed\xfe"), true},
      {bytesFile(dir / "macho32be", "\xfe\xed\xfa\xce"), true},
      {bytesFile(dir / "fat", std::string("\xca\xfe\xba\xbe\x00\x00\x00\x02", 8)), true},
      {bytesFile(dir / "fat-none", std::string("\xca\xfe\xba\xbe\x00\x00\x00\x00", 8)), false},
      {bytesFile(dir / "fat-swapped", std::string("\xbe\xba\xfe\xca\x01\x00\x00\x00", 8)), true},
      {bytesFile(dir / "short-elf",
                 "\x7f"
                 "ELF",
                 20),
       false},
      {bytesFile(dir / "text.txt", "just some words in a text file, long enough"), false},
      {bytesFile(dir / "empty", "", 0), false},
      {bytesFile(dir / "install.SH", "", 0), true},
      {(dir / "folder.sh").string(), false},
      {(dir / "missing.sh").string(), false},
  };
  FileLocker locker;
  for (const auto& c : cases) {
    EXPECT_EQ(isFileExecutable(c.path), c.executable) << c.path;
    EXPECT_NO_THROW(locker.lock(c.path, 1)) << c.path;
    EXPECT_EQ(locker.isLocked(c.path), c.executable) << c.path;
  }
}

TEST_F(FileLockerTest, OneLockPerFileWhateverThePathText) {
  const auto file = bytesFile(folder_.path() / "game",
                              "\x7f"
                              "ELF");
  FileLocker locker;
  locker.lock(std::vector<std::string>{file, (folder_.path() / "." / "sub" / ".." / "game").string()}, 1);
  ASSERT_TRUE(locker.isLocked(file));
  EXPECT_NE(locker.findLockedFile(file), locker.end());
  EXPECT_EQ(locker.findLockedFile(file + "/"), locker.end());

  FileLocker second;
  EXPECT_THROW(second.lock(file, -1), FileLockingError);  // refused even inside one process
  locker.unlock(file);
  EXPECT_FALSE(locker.hasLocks());
  EXPECT_NO_THROW(second.lock(file, -1));
}

TEST_F(FileLockerTest, LockingMakesTheFileWritableForTheOwnerOnly) {
  const auto file = bytesFile(folder_.path() / "game",
                              "\x7f"
                              "ELF");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::others_read);
  FileLocker locker;
  locker.lock(file, 1);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::others_read);
}

TEST_F(FileLockerTest, WaitsForAnotherHolderUntilTheTimeRunsOut) {
  const auto file = bytesFile(folder_.path() / "run.sh", "#!/bin/sh");
  LockHolder holder(file);
  FileLocker locker;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(locker.lock(file, 1), FileLockingError);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 2s);
  EXPECT_FALSE(locker.hasLocks());
}

TEST_F(FileLockerTest, AWaitWithoutTimeLimitEndsWhenAborted) {
  const auto file = bytesFile(folder_.path() / "run.sh", "#!/bin/sh");
  LockHolder holder(file);
  fundamentals::AbortSignal abort;
  std::thread aborter([&abort] {
    std::this_thread::sleep_for(300ms);
    abort.signal(fundamentals::AbortReason::UserRequestedSuspend);
  });
  FileLocker locker;
  EXPECT_THROW(locker.lock(file, 0, abort), FileLockingError);
  aborter.join();
}

TEST_F(FileLockerTest, HeldFilesThatMovedOrVanishedAreStillReleased) {
  const auto moved = bytesFile(folder_.path() / "a.sh", "");
  const auto deleted = bytesFile(folder_.path() / "b.sh", "");
  FileLocker locker;
  locker.lock(std::vector<std::string>{moved, deleted}, 1);
  fs::rename(moved, folder_.path() / "c.sh");
  fs::remove(deleted);
  EXPECT_TRUE(locker.isLocked(deleted));
  locker.unlockAll();
  EXPECT_FALSE(locker.hasLocks());

  FileLocker other;  // the moved file is free again
  EXPECT_NO_THROW(other.lock((folder_.path() / "c.sh").string(), -1));
}

TEST_F(FileLockerTest, LocksAreReleasedWithTheLocker) {
  const auto file = bytesFile(folder_.path() / "run.sh", "");
  {
    FileLocker locker;
    locker.lock(file, 1);
  }
  FileLocker other;
  EXPECT_NO_THROW(other.lock(file, -1));
}

}  // namespace
}  // namespace tavrel::operating_system
