#pragma once
// Stand-in for the file flags and volume facts that the desktop platform's file manager
// reports: the "locked" flag (nothing may change the item while it is set), the "hidden"
// flag, the name of a volume and the letter-case rule of the root file system.
//
// Linux has no unprivileged equivalent of the first two, so they are kept as user extended
// attributes of the item ("user.tavrel.locked", "user.tavrel.hidden"); they travel with the
// item when it is renamed and vanish with it. The lock is recorded, not enforced by the
// kernel: callers ask `isLocked` before changing an item, as they would on the platform.
//
//   std::error_code error;
//   if (file_flags::setLocked("/games/x/run.sh", false, error)) ...
//   auto hidden = file_flags::isHidden("/games/x/.cache", error);   // true: dot name

#include <optional>
#include <string>
#include <system_error>

namespace tavrel::platform::file_flags {

// The lock flag of the item (symbolic links followed). Empty with `error` set when the
// item cannot be examined.
std::optional<bool> isLocked(const std::string& path, std::error_code& error);
bool setLocked(const std::string& path, bool locked, std::error_code& error);

// Hidden as the platform presents it: a name beginning with "." or the hidden flag.
std::optional<bool> isHidden(const std::string& path, std::error_code& error);
bool setHidden(const std::string& path, bool hidden, std::error_code& error);

// The name of the volume that holds an existing path: its label, else the name of its
// device. Empty with `error` set when the path does not exist or has no volume.
std::optional<std::string> volumeName(const std::string& path, std::error_code& error);

// Answers as `pathconf(path, _PC_CASE_SENSITIVE)` does: 1 for a case-sensitive file system,
// 0 for a case-insensitive one, -1 with errno set when the path cannot be examined. Linux
// file systems are case-sensitive; a program that emulates the other rule (tests of the
// case-insensitive branches) calls `overrideCaseSensitivity` before its first question.
long caseSensitivity(const std::string& path);
void overrideCaseSensitivity(bool caseSensitive);

}  // namespace tavrel::platform::file_flags
