#pragma once
// `FileLocker` holds exclusive whole-file locks on executables (shell scripts and programs)
// for as long as a job needs them and releases them together; other files pass through
// untouched. A lock is the system's advisory lock on a descriptor the locker keeps open, so
// other lockers (in this or another process) wait for it.
//
//   FileLocker locker;
//   locker.lock(downloadedFiles, 0, abortSignal);   // 0: no time limit
//   if (locker.isLocked(file)) locker.unlock(file);
//   moveFileOrDirectory(file, target);
//   locker.unlockAll();
//
// Locking makes the file writable by its owner (group and others gain nothing). Not
// thread-safe: one owner thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fundamentals/abort_signal.h"

namespace tavrel::operating_system {

// True for an existing regular file whose name ends in ".sh" (any case), or whose first
// bytes are those of a program: an ELF or a Mach-O header (a universal one only when it
// declares architectures).
bool isFileExecutable(const std::string& path);

class FileLocker {
public:
  FileLocker();
  FileLocker(const FileLocker&) = delete;
  FileLocker& operator=(const FileLocker&) = delete;
  // Releases every held lock; never throws.
  ~FileLocker();

  // Returns once the file is locked by this locker or needs no lock. Failed attempts are
  // retried every 100 ms until `timeoutSeconds` have passed (0: no limit, negative: no
  // retry) or `abort` is raised; then the last error is thrown (`FileLockError`,
  // `FileLockingError`).
  void lock(const std::string& path, std::int32_t timeoutSeconds,
            const fundamentals::AbortSignal& abort = fundamentals::AbortSignal::nonAbortable_);
  // Each path gets the full time of its own.
  void lock(const std::vector<std::string>& paths, std::int32_t timeoutSeconds,
            const fundamentals::AbortSignal& abort = fundamentals::AbortSignal::nonAbortable_);
  // Releases the path's lock; a path that is not held is left alone. Throws `FileUnlockingError`.
  void unlock(const std::string& path);
  // Releases every lock in key order; the first error ends it.
  void unlockAll();
  bool isLocked(const std::string& path) const;
  bool hasLocks() const { return !locks_.empty(); }

  // The entry held under exactly this key text (normalised path), or `end`.
  std::map<std::string, std::int32_t>::const_iterator findLockedFile(const std::string& key) const;
  std::map<std::string, std::int32_t>::iterator findLockedFile(const std::string& key);
  std::map<std::string, std::int32_t>::const_iterator end() const { return locks_.end(); }

private:
  void executeFileLock(const std::string& key);
  static void executeFileUnlock(const std::string& key, std::int32_t descriptor);
  void unlockKey(const std::string& key);

  // Normalised path (absolute, cleaned, in the root file system's letter case) -> descriptor.
  std::map<std::string, std::int32_t> locks_;
};

}  // namespace tavrel::operating_system
