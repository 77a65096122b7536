#include "file_system/directory_listing.h"

#include "file_system/file_system_errors.h"
#include "fundamentals/string_algorithms.h"
#include "platform/bundle/bundle.h"
#include "platform/file_flags/file_flags.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStorageInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <deque>
#include <memory>
#include <set>
#include <stdexcept>

namespace tavrel::file_system {
namespace {

using service_library::Logger;

const std::vector<std::string> allNames{"*"};

using fundamentals::string_algorithms::toQString;

QStringList toNameFilters(const std::vector<std::string>& patterns) {
  QStringList filters;
  for (const auto& pattern : patterns) filters << toQString(pattern);
  return filters;
}

bool isHiddenEntry(const QFileInfo& entry) {
  if (entry.fileName().startsWith('.')) return true;
  std::error_code ignored;
  return platform::file_flags::isHidden(entry.absoluteFilePath().toStdString(), ignored).value_or(false);
}

struct Entry {
  std::string name;
  bool isDirectory;
  bool isSymbolicLink;
};

// One level of a folder: files and folders (links classified by their targets), no "." or
// "..", no special entries; hidden ones only when asked for.
std::vector<Entry> readFolder(const std::string& folder, const std::vector<std::string>& patterns, bool includeHidden,
                              QDir::Filters kinds) {
  std::vector<Entry> entries;
  QDirIterator iterator(toQString(folder), toNameFilters(patterns), kinds | QDir::NoDotAndDotDot | QDir::Hidden);
  while (iterator.hasNext()) {
    iterator.next();
    const QFileInfo info = iterator.fileInfo();
    if (!includeHidden && isHiddenEntry(info)) continue;
    entries.push_back({info.fileName().toStdString(), info.isDir(), info.isSymLink()});
  }
  return entries;
}

std::vector<Path> listOneLevel(const Path& directory, const std::vector<std::string>& patterns, bool includeHidden,
                               QDir::Filters kinds) {
  const Path folder = directory.localized();
  std::vector<Path> result;
  for (const auto& entry : readFolder(folder.string(), patterns, includeHidden, kinds)) {
    result.push_back(folder / Path(entry.name));
  }
  return result;
}

void collectFilesRecursively(const Path& folder, std::vector<Path>& result) {
  for (const auto& entry : readFolder(folder.string(), allNames, false, QDir::Files | QDir::Dirs)) {
    const Path path = folder / Path(entry.name);
    if (!entry.isDirectory) {
      result.push_back(path);
    } else if (!entry.isSymbolicLink) {
      collectFilesRecursively(path, result);
    }
  }
}

std::string canonical(const std::string& folder) {
  return QFileInfo(toQString(folder)).canonicalFilePath().toStdString();
}

bool reachedLimit(std::size_t found, std::uint16_t maximumCount) { return maximumCount != 0 && found >= maximumCount; }

// Files of one folder matching the patterns and, for a whole-tree search, of every folder
// below it (each real folder walked once however many links lead to it).
void collectMatches(const Path& folder, const std::vector<std::string>& patterns, bool wholeTree,
                    std::uint16_t maximumCount, std::set<std::string>& walked, std::vector<Path>& result) {
  for (const auto& entry : readFolder(folder.string(), patterns, true, QDir::Files)) {
    if (reachedLimit(result.size(), maximumCount)) return;
    result.push_back(folder / Path(entry.name));
  }
  if (!wholeTree) return;
  for (const auto& entry : readFolder(folder.string(), allNames, true, QDir::Dirs)) {
    if (reachedLimit(result.size(), maximumCount)) return;
    const Path subfolder = folder / Path(entry.name);
    if (!walked.insert(canonical(subfolder.string())).second) continue;
    collectMatches(subfolder, patterns, true, maximumCount, walked, result);
  }
}

void searchShallowest(const Path& directory, const std::vector<std::string>& patterns, std::uint16_t maximumCount,
                      std::vector<Path>& result) {
  const std::string root = canonical("/");
  std::deque<Path> queue{directory};
  std::set<std::string> visited;
  while (!queue.empty() && !reachedLimit(result.size(), maximumCount)) {
    const Path folder = queue.front();
    queue.pop_front();
    std::vector<Path> found;
    std::set<std::string> unused;
    const auto wanted = maximumCount == 0 ? 0 : static_cast<std::uint16_t>(maximumCount - result.size());
    collectMatches(folder, patterns, false, wanted, unused, found);
    if (!found.empty()) {
      result.insert(result.end(), found.begin(), found.end());
      continue;
    }
    for (const auto& entry : readFolder(folder.string(), allNames, true, QDir::Dirs)) {
      const Path subfolder = folder / Path(entry.name);
      const std::string target = canonical(subfolder.string());
      if (entry.isSymbolicLink && target == root) {
        Logger::Warning("Choosing not follow a symlink because it pointed to root.");
        continue;
      }
      if (!visited.insert(target).second) continue;
      queue.push_back(subfolder);
    }
  }
}

bool existsFollowingLinks(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

bool pathExists(const std::string& path) {
  if (path.empty()) {
    Logger::Warning("Empty path passed");
    return false;
  }
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool directoryExists(const Path& path) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to directoryExists function.");
    return false;
  }
  return QFileInfo(toQString(path.string())).isDir();
}

bool bundleExists(const Path& path) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to bundleExists function.");
    return false;
  }
  return platform::bundle::isPackage(path.string());
}

bool fileOrDirectoryExists(const Path& path) {
  if (path.isEmpty()) {
    Logger::Warning("Empty path passed to fileOrDirectoryExists function.");
    return false;
  }
  const QFileInfo info(toQString(path.string()));
  return info.isFile() || info.isDir();
}

bool isDirectoryEmpty(const Path& path) {
  if (!directoryExists(path)) return true;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.string().c_str()), closedir);
  if (!folder) return false;
  while (const dirent* entry = readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return false;
  }
  return true;
}

std::vector<Path> listSubDirectories(const Path& directory) { return listSubDirectories(directory, allNames); }

std::vector<Path> listSubDirectories(const Path& directory, const std::vector<std::string>& patterns) {
  return listOneLevel(directory, patterns, false, QDir::Dirs);
}

std::vector<Path> listContents(const Path& directory, const IncludeHidden& includeHidden) {
  return listContents(directory, allNames, includeHidden);
}

std::vector<Path> listContents(const Path& directory, const std::vector<std::string>& patterns,
                               const IncludeHidden& includeHidden) {
  return listOneLevel(directory, patterns, static_cast<bool>(includeHidden), QDir::Files | QDir::Dirs);
}

std::vector<Path> listFilesRecursively(const Path& directory) {
  std::vector<Path> result;
  collectFilesRecursively(directory.localized(), result);
  return result;
}

std::vector<Path> findFiles(const Path& directory, const std::vector<std::string>& patterns, FindFilesPolicy policy,
                            std::uint16_t maximumCount) {
  std::vector<Path> result;
  std::set<std::string> walked{canonical(directory.string())};
  collectMatches(directory, patterns, policy == FindFilesPolicy::WholeTree, maximumCount, walked, result);
  if (policy == FindFilesPolicy::ShallowestMatches && result.empty()) {
    searchShallowest(directory, patterns, maximumCount, result);
  }
  return result;
}

std::vector<Path> findFiles(const Path& directory, const std::string& pattern, FindFilesPolicy policy,
                            std::uint16_t maximumCount) {
  return findFiles(directory, std::vector<std::string>{pattern}, policy, maximumCount);
}

fundamentals::Optional<Path> findFile(const Path& directory, const std::vector<std::string>& patterns, bool recursive) {
  auto found =
      findFiles(directory, patterns, recursive ? FindFilesPolicy::WholeTree : FindFilesPolicy::TopDirectoryOnly, 1);
  if (found.empty()) return fundamentals::nullopt;
  return std::move(found.front());
}

fundamentals::Optional<Path> findFile(const Path& directory, const std::string& pattern, bool recursive) {
  return findFile(directory, std::vector<std::string>{pattern}, recursive);
}

std::uint64_t freeSpaceForPath(const std::string& path) {
  std::string existing;
  try {
    Poco::Path current(path, Poco::Path::PATH_UNIX);
    if (Poco::File(current).exists() && Poco::File(current).isFile()) current.makeParent();
    while (!Poco::File(current).exists()) {
      Poco::Path parent = current.parent();
      if (parent.toString() == current.toString()) {
        Logger::Error("No more parent directories for path {} (reached {}), and it still isn't valid; aborting.", path,
                      parent.toString());
        return 0;
      }
      current = parent;
    }
    existing = current.toString();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "GetFreeSpace failed for path {}.", path);
    return 0;
  }
  struct statvfs volume {};
  if (statvfs(existing.c_str(), &volume) != 0) {
    Logger::Error("Could not check free space on path {}, last error = {}.", existing,
                  std::error_code(errno, std::generic_category()).message());
    return 0;
  }
  return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

std::string determineDeviceName(const std::string& path) {
  std::string current = path;
  while (!existsFollowingLinks(current)) {
    const std::string parent = parentDirectoryFromPath(current);
    if (parent.empty() || parent == current) break;
    current = parent;
  }
  std::error_code failure;
  const auto name = platform::file_flags::volumeName(current, failure);
  if (!name) throw DirectoryError(current, "Provided directory is invalid");
  return *name;
}

FilesystemType filesystem(const std::string& path) {
  const QStorageInfo storage(toQString(path));
  FilesystemType type = storage.isValid() ? storage.fileSystemType().toStdString() : FilesystemType();
  if (type.empty()) Logger::Warning("Got empty filesystem type for path '{}'", path);
  return type;
}

bool isNtfs(const FilesystemType&) { throw std::logic_error("isNtfs should not be needed on non-Windows systems."); }

std::uint32_t hardLinkCount(const std::string&) {
  throw std::logic_error("hardLinkCount should not be used on macOS.");
}

}  // namespace tavrel::file_system
