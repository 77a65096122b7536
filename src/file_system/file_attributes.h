#pragma once
// Permission bits, the lock ("read-only") and hidden flags, symbolic links and bundle
// versions of files and folders.
//
// The lock flag is the platform's "locked" state: while it is set, the item counts as not
// writable by its owner whatever its mode bits say, and callers clear it before they change
// or delete the item.
//
//   if (!canWrite(path, FileClass::User)) addFilePermissions(path, Permissions::Write, FileClass::User);
//   createSymlink("/games/x/lib/libfoo.dylib", "libfoo.1.dylib");
//   fundamentals::Version version = readFileVersion(Path("/Apps/Game.app"));

#include "fundamentals/version.h"

#include <cstdint>
#include <string>

namespace tavrel::file_system {

class Path;

// Whose permission bits are meant.
enum class FileClass : std::uint32_t { User = 1, Group = 2, Other = 4 };
enum class Permissions : std::uint32_t { Read = 1, Write = 2, Execute = 4 };

constexpr FileClass operator|(FileClass a, FileClass b) {
  return static_cast<FileClass>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Permissions operator|(Permissions a, Permissions b) {
  return static_cast<Permissions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// True when every class in `classes` has every permission in `permissions` in the item's
// mode bits (links followed); the owner's write also needs the lock flag clear. The
// access rights of the calling process are not consulted.
bool checkPermission(const std::string& path, FileClass classes, Permissions permissions);
bool canRead(const std::string& path, FileClass classes);
bool canWrite(const std::string& path, FileClass classes);
bool canExecute(const std::string& path, FileClass classes);

// Change mode bits, lifting a lock flag for the change and setting it again afterwards.
// Throw `AttributeError` when the bits cannot be changed.
void addFilePermissions(const std::string& path, Permissions permissions, FileClass classes);
void removeFilePermissions(const std::string& path, Permissions permissions, FileClass classes);

// True: clears the lock flag and adds the owner's write bit. False: removes every write bit
// and sets the lock flag.
void setWritable(const std::string& path, bool writable);
// Adds the execute bits of all classes (0111); false, after logging, when that fails.
bool setExecutable(const std::string& path);

// The lock flag; false, after logging, when it cannot be read.
bool isReadOnly(const std::string& path);
// Throws `AttributeError` when the flag cannot be set.
void setReadOnly(const std::string& path, bool readOnly);

// A text beginning with "." is hidden without asking the system.
bool isHidden(const std::string& path);
// Throws `AttributeError` when the flag cannot be set; write protection lifted for the
// change is put back as it was.
void setHidden(const std::string& path, bool hidden);

// The path itself is a symbolic link (a final link is not followed).
bool isSymlink(const std::string& path);
// A regular file, or a link to one, stands at this plain path. Unlike `fileExists`, no file
// URL is accepted and an empty path gives false without a log line.
bool isRegularFile(const std::string& path);
// Replaces whatever is at `link` by a link holding `target` unchanged (a relative target
// stays relative to the link's folder); a missing folder is created with mode 0755.
// Throws `SymbolicLinkError`.
void createSymlink(const std::string& link, const std::string& target);
// Removes the item at the path, whatever it is; false, after logging, when nothing was removed.
bool deleteSymlink(const std::string& path);

// The short version ("CFBundleShortVersionString") of an application bundle; throws `FileError`.
fundamentals::Version readFileVersion(const Path& bundle);
// Not available on this platform: throw `std::logic_error`.
fundamentals::Version readProductVersion(const Path& file);
std::string readProductVersionString(const Path& file);

namespace internals {

// Clears the lock flag and adds the owner's write bit, so that the item can be changed or
// deleted. Group and others gain nothing.
void makeWritable(const std::string& path);

}  // namespace internals

}  // namespace tavrel::file_system
