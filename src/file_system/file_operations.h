#pragma once
// Creating, deleting, moving and copying files and folder trees.
//
// A missing object counts as already deleted; missing parent folders are created; lock flags
// and missing owner write permissions are lifted before deleting. A destination that is in
// the way of a move or copy is set aside first and put back when the move or copy fails,
// so a failed operation never loses it. Failures throw `FileError` or `DirectoryError`
// naming the path, with the causing exception where there is one.
//
//   createDirectory(gameFolder / "saves");
//   moveFileOrDirectory(downloadFolder / "game.bin", gameFolder / "game.bin");
//   if (!deleteFileOrDirectory(cacheFolder, true)) ...

#include "file_system/path.h"

#include <functional>

namespace tavrel::file_system {

// Whether files moved by `moveDirectoryContents` replace files already at the destination.
struct ShouldReplace {
  explicit constexpr ShouldReplace(bool replace) : value(replace) {}
  explicit constexpr operator bool() const { return value; }
  bool value;
};

// Creates the folder with every missing parent; throws `DirectoryError` when a file is in the way.
void createDirectory(const Path& path);
// Makes sure the folder that is to hold `file` exists, removing a file or dangling link that
// stands at its name; false, after logging, when it cannot.
bool createDirectoryForFile(const Path& file);

// Removes a file or link (not its target).
void deleteFile(const Path& path);
// Removes a folder tree; with `emptyOnly`, only an empty folder.
void deleteDirectory(const Path& path, bool emptyOnly);
// Either of the above; false, after logging, on failure. Without `recursive` a non-empty
// folder is not removed.
bool deleteFileOrDirectory(const Path& path, bool recursive);

// Renames within a volume, copies and removes the source across volumes.
void moveFileOrDirectory(const Path& source, const Path& destination);
// Copies a file (a link as a link).
void copyFile(const Path& source, const Path& destination);
// Copies a file or a whole folder tree.
void copyFileOrDirectory(const Path& source, const Path& destination);

// Moves every file of the source tree to the same place below the destination, merging
// folders; hidden entries stay. Source folders are left in place.
void moveDirectoryContents(const Path& source, const Path& destination, const ShouldReplace& replace);
// Deletes from `target` every regular file whose relative path is a file in `reference`.
void deleteCorrespondingDirectoryFiles(const Path& reference, const Path& target);

namespace internals {

// Walks the source tree depth first (no hidden or special entries) and hands each file,
// with its counterpart below the destination root, to `onFile`. A folder is entered when
// `onDirectory` answers true for it. The first exception ends the walk.
void executePerFileOperation(const Path& sourceRoot, const Path& destinationRoot,
                             const std::function<void(const Path& entry, const Path& counterpart)>& onFile,
                             const std::function<bool(const Path& entry, const Path& counterpart)>& onDirectory);

}  // namespace internals

}  // namespace tavrel::file_system
