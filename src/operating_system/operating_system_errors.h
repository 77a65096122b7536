#pragma once
// The errors of the operating-system layer: file locks.
//
//   try { locker.lock(path, 2); } catch (const FileLockingError&) { /* another holder */ }

#include "error_handling/traced_error.h"

namespace tavrel::operating_system {

class OperatingSystemError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

// The file could not be opened for locking.
class FileLockError : public OperatingSystemError {
public:
  using OperatingSystemError::OperatingSystemError;
};

// The lock itself was refused.
class FileLockingError : public FileLockError {
public:
  using FileLockError::FileLockError;
};

// A lock could not be released.
class FileUnlockingError : public FileLockError {
public:
  using FileLockError::FileLockError;
};

}  // namespace tavrel::operating_system
