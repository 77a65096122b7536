#include "file_system/file_attributes.h"

#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "fundamentals/scope_executor.h"
#include "fundamentals/string_algorithms.h"
#include "platform/bundle/bundle.h"
#include "platform/file_flags/file_flags.h"
#include "service_library/logger.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

namespace tavrel::file_system {
namespace {

using service_library::Logger;
namespace file_flags = platform::file_flags;

constexpr std::uint32_t bits(FileClass classes) { return static_cast<std::uint32_t>(classes); }
constexpr std::uint32_t bits(Permissions permissions) { return static_cast<std::uint32_t>(permissions); }

constexpr bool has(std::uint32_t set, std::uint32_t flag) { return (set & flag) == flag; }

// The Qt permission flags of one class and a set of permissions.
QFileDevice::Permissions qtPermissions(Permissions permissions, FileClass classes) {
  struct ClassBits {
    FileClass fileClass;
    QFileDevice::Permission read, write, execute;
  };
  static constexpr ClassBits table[] = {
      {FileClass::User, QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner},
      {FileClass::Group, QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup},
      {FileClass::Other, QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther},
  };
  QFileDevice::Permissions result;
  for (const auto& row : table) {
    if (!has(bits(classes), bits(row.fileClass))) continue;
    if (has(bits(permissions), bits(Permissions::Read))) result |= row.read;
    if (has(bits(permissions), bits(Permissions::Write))) result |= row.write;
    if (has(bits(permissions), bits(Permissions::Execute))) result |= row.execute;
  }
  return result;
}

using fundamentals::string_algorithms::toQString;

// Qt also reports the permissions of the effective user; only the mode bits matter here.
QFileDevice::Permissions modeBits(const QFile& file) {
  return file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void logWritable(const std::string& path, bool writable, std::string_view whom) {
  Logger::ChannelInfo(fileSystemChannel, "The file '{}' is now {}writable by {}.", path, writable ? "" : "not ", whom);
}

// Changes mode bits with the lock flag lifted for the duration of the change.
void changePermissions(const std::string& path, Permissions permissions, FileClass classes, bool add) {
  const auto requested = qtPermissions(permissions, classes);
  std::optional<fundamentals::ScopeExecutor> restoreLock;
  if (isReadOnly(path)) {
    setReadOnly(path, false);
    restoreLock.emplace("Restore Read Only Attribute", [path] { setReadOnly(path, true); });
  }
  QFile file(toQString(path));
  const auto current = modeBits(file);
  const auto number = bits(permissions);
  if (add ? (current & requested) == requested : (current & requested) == 0) {
    Logger::ChannelInfo(fileSystemChannel, "File '{}' already has the requested permissions ({:#x}) {}.", path, number,
                        add ? "set" : "removed");
    return;
  }
  if (!file.setPermissions(add ? current | requested : current & ~requested)) {
    throw AttributeError(path, fmt::format("Could not {} permissions '{:#x}': {} (code: {})", add ? "add" : "remove",
                                           number, file.errorString().toStdString(), static_cast<int>(file.error())));
  }
  Logger::ChannelInfo(fileSystemChannel, "{} permissions '{:#x}' on file '{}'.", add ? "Added" : "Removed", number,
                      path);
}

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Creates each missing folder of `folder` with exactly mode 0755.
void createLinkFolders(const std::filesystem::path& folder, std::error_code& error) {
  if (folder.empty() || std::filesystem::exists(folder, error)) return;
  createLinkFolders(folder.parent_path(), error);
  if (error) return;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::generic_category());
    return;
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0755), error);
}

}  // namespace

bool checkPermission(const std::string& path, FileClass classes, Permissions permissions) {
  const auto granted = modeBits(QFile(toQString(path)));
  const std::uint32_t wanted = bits(permissions);
  for (const FileClass fileClass : {FileClass::User, FileClass::Group, FileClass::Other}) {
    if (!has(bits(classes), bits(fileClass))) continue;
    for (const Permissions permission : {Permissions::Read, Permissions::Write, Permissions::Execute}) {
      if (!has(wanted, bits(permission))) continue;
      bool allowed = (granted & qtPermissions(permission, fileClass)) != 0;
      if (allowed && fileClass == FileClass::User && permission == Permissions::Write) allowed = !isReadOnly(path);
      if (!allowed) return false;
    }
  }
  return true;
}

bool canRead(const std::string& path, FileClass classes) { return checkPermission(path, classes, Permissions::Read); }
bool canWrite(const std::string& path, FileClass classes) { return checkPermission(path, classes, Permissions::Write); }
bool canExecute(const std::string& path, FileClass classes) {
  return checkPermission(path, classes, Permissions::Execute);
}

void addFilePermissions(const std::string& path, Permissions permissions, FileClass classes) {
  changePermissions(path, permissions, classes, true);
}

void removeFilePermissions(const std::string& path, Permissions permissions, FileClass classes) {
  changePermissions(path, permissions, classes, false);
}

void setWritable(const std::string& path, bool writable) {
  if (writable) {
    internals::makeWritable(path);
    return;
  }
  removeFilePermissions(path, Permissions::Write, FileClass::User | FileClass::Group | FileClass::Other);
  setReadOnly(path, true);
  logWritable(path, false, "user, group, and other");
}

bool setExecutable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || chmod(path.c_str(), (info.st_mode & 07777) | 0111) != 0) {
    Logger::Error("Failed setting executable flag for file {} with error code {}", path, errno);
    return false;
  }
  return true;
}

bool isReadOnly(const std::string& path) {
  std::error_code failure;
  const auto locked = file_flags::isLocked(path, failure);
  if (locked) return *locked;
  const AttributeError error(path, "Could not get the current attributes. " + failure.message());
  Logger::Error("Failed to determine read-only attribute, defaulting to false. {}", error.message());
  return false;
}

void setReadOnly(const std::string& path, bool readOnly) {
  std::error_code failure;
  if (!file_flags::setLocked(path, readOnly, failure)) {
    throw AttributeError(path, "Could not set read-only attribute. " + failure.message());
  }
  Logger::ChannelInfo(fileSystemChannel, "The file '{}' read-only flag was {}set.", path, readOnly ? "" : "un");
}

bool isHidden(const std::string& path) {
  if (path.starts_with('.')) return true;
  std::error_code failure;
  const auto hidden = file_flags::isHidden(path, failure);
  if (hidden) return *hidden;
  Logger::Error("Failed to get hidden attribute for path '{}', error {}.", path, failure.message());
  return false;
}

void setHidden(const std::string& path, bool hidden) {
  if (path.starts_with('.')) return;
  std::optional<fundamentals::ScopeExecutor> restoreProtection;
  if (!checkPermission(path, FileClass::User, Permissions::Write)) {
    // Only what is lifted here is put back: the lock if there was one, the owner's write
    // bit if it was missing.
    const bool wasLocked = isReadOnly(path);
    const bool hadWriteBit = (modeBits(QFile(toQString(path))) & QFileDevice::WriteOwner) != 0;
    internals::makeWritable(path);
    restoreProtection.emplace("Restore Non-Writable", [path, wasLocked, hadWriteBit] {
      if (!hadWriteBit) removeFilePermissions(path, Permissions::Write, FileClass::User);
      if (wasLocked) setReadOnly(path, true);
      logWritable(path, false, "user");
    });
  }
  std::error_code failure;
  if (!file_flags::setHidden(path, hidden, failure)) {
    throw AttributeError(path, "Could not set hidden attribute. " + failure.message() + ".");
  }
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isSymlink(const std::string& path) {
  if (path.empty()) {
    Logger::Warning("Empty path passed");
    return false;
  }
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void createSymlink(const std::string& link, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code latest;
  std::error_code step;
  if (exists(link)) {
    fs::remove_all(link, step);
    if (step) latest = step;
  }
  createLinkFolders(fs::path(link).parent_path(), step);
  if (step) latest = step;
  Logger::Info("Creating Symbolic Link: {} -> {}.", link, target);
  fs::create_symlink(target, link, step);
  if (step) latest = step;
  if (latest) throw SymbolicLinkError(link, target, latest.message());
}

bool deleteSymlink(const std::string& path) {
  std::error_code failure;
  if (!exists(path)) {
    failure = std::error_code(errno, std::generic_category());
  } else {
    std::filesystem::remove_all(path, failure);
  }
  if (failure) {
    Logger::Warning("Failed deleting symbolic Link at {} with error {}", path, failure.message());
    return false;
  }
  return true;
}

fundamentals::Version readFileVersion(const Path& bundle) {
  std::error_code ignored;
  if (!std::filesystem::is_directory(bundle.string(), ignored))
    throw FileError(bundle.string(), "The bundle does not exist.");
  if (!platform::bundle::canOpen(bundle.string())) throw FileError(bundle.string(), "The bundle failed to be opened.");
  const auto version = platform::bundle::infoDictionaryValue(bundle.string(), "CFBundleShortVersionString");
  if (!version) throw FileError(bundle.string(), "Failed to read version from the bundle.");
  return fundamentals::Version(*version);
}

fundamentals::Version readProductVersion(const Path&) {
  throw std::logic_error("readProductVersion is not implemented on macOS");
}

std::string readProductVersionString(const Path&) {
  throw std::logic_error("readProductVersionString is not implemented on macOS");
}

namespace internals {

void makeWritable(const std::string& path) {
  setReadOnly(path, false);
  addFilePermissions(path, Permissions::Write, FileClass::User);
  logWritable(path, true, "user");
}

}  // namespace internals

}  // namespace tavrel::file_system
