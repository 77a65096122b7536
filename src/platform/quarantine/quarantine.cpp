#include "platform/quarantine/quarantine.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace tavrel::platform::quarantine {

namespace {

// The platform's file-system representation in a zero-filled buffer; false when it does not fit.
bool fileSystemRepresentation(const std::string& path, std::array<char, pathBufferSize>& buffer) {
  buffer.fill('\0');
  if (path.empty() || path.size() >= buffer.size() || path.find('\0') != std::string::npos) return false;
  std::memcpy(buffer.data(), path.data(), path.size());
  return true;
}

std::string userNamespaceName(const char* name) { return std::string("user.") + name; }

}  // namespace

long getXAttr(const char* name, const std::string& path, int options) {
  std::array<char, pathBufferSize> buffer{};
  if (!fileSystemRepresentation(path, buffer)) {
    errno = 0;
    return -1;
  }
  const auto attribute = userNamespaceName(name);
  const auto size = (options & xattrNoFollow) != 0 ? ::lgetxattr(buffer.data(), attribute.c_str(), nullptr, 0)
                                                   : ::getxattr(buffer.data(), attribute.c_str(), nullptr, 0);
  return static_cast<long>(size);
}

int removeXAttr(const char* name, const std::string& path, int options) {
  std::array<char, pathBufferSize> buffer{};
  if (!fileSystemRepresentation(path, buffer)) {
    errno = 0;
    return -1;
  }
  const auto attribute = userNamespaceName(name);
  return (options & xattrNoFollow) != 0 ? ::lremovexattr(buffer.data(), attribute.c_str())
                                        : ::removexattr(buffer.data(), attribute.c_str());
}

bool itemExistsAtPath(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::lstat(path.c_str(), &status) == 0;
}

}  // namespace tavrel::platform::quarantine
