#pragma once
// Stand-in for the extended-attribute calls and the file manager's existence test that the
// quarantine release of installed games uses. The desktop platform marks downloads with the
// attribute "com.apple.quarantine"; here an attribute name lives in the "user." namespace
// ("user.com.apple.quarantine"), which unprivileged programs may read and remove.
//
//   if (quarantine::getXAttr(quarantine::quarantineAttributeName, path, quarantine::xattrNoFollow) >= 0)
//     quarantine::removeXAttr(quarantine::quarantineAttributeName, path, quarantine::xattrNoFollow);
//
// Both calls act on the item named, never on what a folder contains; with `xattrNoFollow` a
// symbolic link's own attributes are used, never its target's.

#include <cstddef>
#include <string>

namespace tavrel::platform::quarantine {

inline constexpr const char* quarantineAttributeName = "com.apple.quarantine";
// The option value of the platform's "do not follow links".
inline constexpr int xattrNoFollow = 1;
// The platform's path buffer: longer paths are refused before the system is asked.
inline constexpr std::size_t pathBufferSize = 1024;

// The size of the attribute's value, or -1 with `errno` set (0 for a path that does not fit the
// buffer).
long getXAttr(const char* name, const std::string& path, int options);
// 0 on success, -1 with `errno` set (0 for a path that does not fit the buffer).
int removeXAttr(const char* name, const std::string& path, int options);
// Whether an item (a dangling link included) is at the path; an empty path gives false.
bool itemExistsAtPath(const std::string& path);

}  // namespace tavrel::platform::quarantine
