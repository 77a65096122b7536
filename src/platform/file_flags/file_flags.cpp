#include "platform/file_flags/file_flags.h"

#include <QStorageInfo>
#include <QString>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <atomic>
#include <cerrno>

namespace tavrel::platform::file_flags {
namespace {

constexpr const char* lockedAttribute = "user.tavrel.locked";
constexpr const char* hiddenAttribute = "user.tavrel.hidden";

// -1: not overridden; 0 or 1: the injected answer.
std::atomic<int> caseSensitivityOverride{-1};

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

std::optional<bool> readFlag(const std::string& path, const char* attribute, std::error_code& error) {
  char value = 0;
  if (getxattr(path.c_str(), attribute, &value, 1) >= 0) {
    error.clear();
    return value == '1';
  }
  if (errno == ENODATA) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      error.clear();
      return false;
    }
  }
  error = lastError();
  return std::nullopt;
}

bool writeFlag(const std::string& path, const char* attribute, bool set, std::error_code& error) {
  const int result = set ? setxattr(path.c_str(), attribute, "1", 1, 0) : removexattr(path.c_str(), attribute);
  if (result == 0 || (!set && errno == ENODATA)) {
    error.clear();
    return true;
  }
  error = lastError();
  // Sockets, pipes and devices cannot carry the flag; clearing an absent flag succeeds.
  std::error_code ignored;
  if (!set && readFlag(path, attribute, ignored) == false) {
    error.clear();
    return true;
  }
  return false;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<bool> isLocked(const std::string& path, std::error_code& error) {
  return readFlag(path, lockedAttribute, error);
}

bool setLocked(const std::string& path, bool locked, std::error_code& error) {
  return writeFlag(path, lockedAttribute, locked, error);
}

std::optional<bool> isHidden(const std::string& path, std::error_code& error) {
  const auto flag = readFlag(path, hiddenAttribute, error);
  if (!flag) return flag;
  return *flag || baseName(path).starts_with('.');
}

bool setHidden(const std::string& path, bool hidden, std::error_code& error) {
  return writeFlag(path, hiddenAttribute, hidden, error);
}

std::optional<std::string> volumeName(const std::string& path, std::error_code& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = lastError();
    return std::nullopt;
  }
  const QStorageInfo storage(QString::fromStdString(path));
  if (!storage.isValid()) {
    error = std::make_error_code(std::errc::no_such_device);
    return std::nullopt;
  }
  error.clear();
  if (!storage.name().isEmpty()) return storage.name().toStdString();
  return baseName(storage.device().toStdString());
}

long caseSensitivity(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  const int injected = caseSensitivityOverride.load();
  return injected < 0 ? 1 : injected;
}

void overrideCaseSensitivity(bool caseSensitive) { caseSensitivityOverride.store(caseSensitive ? 1 : 0); }

}  // namespace tavrel::platform::file_flags
