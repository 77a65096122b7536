#pragma once
// Read-only questions about the file system: existence and kind of an item, listings of a
// folder, searches for files by name pattern, and the free space, name and type of the
// volume that holds a path.
//
// Name patterns are wildcards ("*", "?", "[abc]") matched against entry names without regard
// to letter case. Listings give `Path`s made of the folder's text and the entry's name, in
// the order the file system returns them; a missing or unreadable folder lists nothing.
//
//   for (const Path& save : findFiles(gameFolder, {"*.sav"}, FindFilesPolicy::ShallowestMatches, 0)) ...
//   if (freeSpaceForPath(installFolder) < requiredBytes) ...

#include "file_system/path.h"
#include "fundamentals/optional.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::file_system {

// Whether `listContents` includes hidden entries (dot names or the hidden flag).
struct IncludeHidden {
  explicit constexpr IncludeHidden(bool include) : value(include) {}
  explicit constexpr operator bool() const { return value; }
  bool value;
};

enum class FindFilesPolicy : std::uint32_t {
  // The given folder only.
  TopDirectoryOnly = 0,
  // The folder and every folder below it, hidden ones included, following links to folders.
  WholeTree = 1,
  // The folder; when it holds no match, a breadth-first search below it that does not
  // descend below a folder holding matches.
  ShallowestMatches = 2,
};

// The type of a volume's file system as the system names it ("ext4", "apfs", "msdos"...).
using FilesystemType = std::string;

// A dangling symbolic link counts as existing.
bool pathExists(const std::string& path);
// These follow symbolic links.
bool directoryExists(const Path& path);
bool bundleExists(const Path& path);
bool fileOrDirectoryExists(const Path& path);
// True for a folder without any entry, hidden ones included, and for a missing folder; an
// unreadable folder counts as not empty.
bool isDirectoryEmpty(const Path& path);

// One level deep, without hidden entries.
std::vector<Path> listSubDirectories(const Path& directory);
std::vector<Path> listSubDirectories(const Path& directory, const std::vector<std::string>& patterns);
// Files and folders, one level deep.
std::vector<Path> listContents(const Path& directory, const IncludeHidden& includeHidden);
std::vector<Path> listContents(const Path& directory, const std::vector<std::string>& patterns,
                               const IncludeHidden& includeHidden);
// Every file of the tree, neither entering hidden folders nor following links to folders.
std::vector<Path> listFilesRecursively(const Path& directory);

// Matching files (links to files included); `maximumCount` 0 means no limit.
std::vector<Path> findFiles(const Path& directory, const std::vector<std::string>& patterns, FindFilesPolicy policy,
                            std::uint16_t maximumCount);
std::vector<Path> findFiles(const Path& directory, const std::string& pattern, FindFilesPolicy policy,
                            std::uint16_t maximumCount);
// The first match, searching the whole tree when `recursive`.
fundamentals::Optional<Path> findFile(const Path& directory, const std::vector<std::string>& patterns, bool recursive);
fundamentals::Optional<Path> findFile(const Path& directory, const std::string& pattern, bool recursive);

// Free bytes on the volume of the path or of its nearest existing ancestor; 0, after
// logging, when that cannot be determined.
std::uint64_t freeSpaceForPath(const std::string& path);
// The name of the volume of the path or of its nearest existing ancestor; throws
// `DirectoryError` when it cannot be read.
std::string determineDeviceName(const std::string& path);
// Empty, after logging, when the path has no volume (for example when it does not exist).
FilesystemType filesystem(const std::string& path);
// Not available on this platform: throw `std::logic_error`.
bool isNtfs(const FilesystemType& type);
std::uint32_t hardLinkCount(const std::string& path);

}  // namespace tavrel::file_system
