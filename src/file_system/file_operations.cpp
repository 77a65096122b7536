#include "file_system/file_operations.h"

#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_attributes.h"
#include "file_system/file_system_errors.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <filesystem>
#include <memory>
#include <optional>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using service_library::Logger;

using fundamentals::string_algorithms::toQString;

bool isDirectoryFollowingLinks(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isSameObject(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  return lstat(first.c_str(), &a) == 0 && lstat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Entry names of one folder in the order the file system gives them, everything included.
std::vector<std::string> allEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(folder.c_str()), closedir);
  if (!directory) return names;
  while (const dirent* entry = readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Removes one object; a folder with everything still inside it.
void deleteObject(const Path& path) {
  Logger::ChannelInfo(fileSystemChannel, "Attempting to delete object '{}'.", path);
  std::error_code error;
  fs::remove_all(path.string(), error);
  if (error && pathExists(path.string())) {
    addFilePermissions(path.string(), Permissions::Write, FileClass::User);
    fs::remove_all(path.string(), error);
  }
  if (error) throw DirectoryError(path.string(), fmt::format("Could not remove '{}'.", path));
}

void deleteDirectoryRecursive(const Path& directory) {
  try {
    for (const auto& name : allEntryNames(directory.string())) {
      const Path entry = (directory / Path(name)).localized();
      if (isSymlink(entry.string())) {
        if (!deleteSymlink(entry.string())) {
          throw DirectoryError(entry.string(), fmt::format("Failed to delete symbolic link, '{}'.", entry));
        }
        continue;
      }
      internals::makeWritable(entry.string());
      struct stat info {};
      if (lstat(entry.string().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        deleteDirectoryRecursive(entry);
      } else {
        deleteObject(entry);
      }
    }
    internals::makeWritable(directory.string());
    deleteObject(directory);
  } catch (const std::exception& error) {
    const char* kind = isDirectoryFollowingLinks(directory.string()) ? "directory" : "file";
    throw DirectoryError(directory.string(), fmt::format("Could not remove {} '{}'.", kind, directory), error);
  }
}

// Copies one object as the platform's copy does: a link as a link, a folder with its tree.
// A partial copy is removed again.
std::error_code platformCopy(const std::string& source, const std::string& destination) {
  std::error_code error;
  const auto status = fs::symlink_status(source, error);
  if (error) return error;
  if (fs::is_symlink(status)) {
    fs::copy_symlink(source, destination, error);
  } else if (fs::is_directory(status)) {
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  } else {
    fs::copy_file(source, destination, error);
  }
  if (error) {
    std::error_code ignored;
    fs::remove_all(destination, ignored);
  }
  return error;
}

// Renames within a volume; across volumes copies, then removes the source.
std::error_code platformMove(const std::string& source, const std::string& destination) {
  std::error_code error;
  fs::rename(source, destination, error);
  if (error != std::errc::cross_device_link) return error;
  error = platformCopy(source, destination);
  if (error) return error;
  std::error_code removal;
  fs::remove_all(source, removal);
  // The data is in place at the destination, so the move stands.
  if (removal) {
    Logger::Warning("Could not remove '{}' after copying it to '{}': {}", source, destination, removal.message());
  }
  return {};
}

// Whatever stood at a destination, kept under a sibling name while a move or copy replaces
// it: put back when the operation fails, deleted when it succeeds.
class SetAside {
public:
  // Nothing happens when nothing stands at the destination. False when it cannot be set aside.
  bool take(const Path& destination) {
    if (!pathExists(destination.string())) return true;
    const std::string aside =
        destination.string() + ".tavrel-aside-" + fundamentals::string_algorithms::randomCharacters(8);
    std::error_code error;
    fs::rename(destination.string(), aside, error);
    if (error == std::errc::permission_denied && makeFolderWritable(destination)) {
      fs::rename(destination.string(), aside, error);
    }
    if (error) {
      Logger::Error("Could not set '{}' aside: {}", destination, error.message());
      return false;
    }
    destination_ = destination.string();
    aside_ = aside;
    return true;
  }

  // Removes what the failed operation left at the destination and puts the original back.
  void restore() {
    if (!aside_) return;
    std::error_code error;
    fs::remove_all(destination_, error);
    fs::rename(*aside_, destination_, error);
    if (error) Logger::Error("Could not put '{}' back from '{}': {}", destination_, *aside_, error.message());
    aside_.reset();
  }

  void discard() {
    if (!aside_) return;
    if (!deleteFileOrDirectory(Path(*aside_), true)) {
      Logger::Warning("Could not delete '{}', which '{}' replaced.", *aside_, destination_);
    }
    aside_.reset();
  }

private:
  // As a deletion would, lifts the owner's write protection of the folder that holds the
  // destination; false when it had none or cannot be lifted.
  static bool makeFolderWritable(const Path& destination) {
    const std::string folder = QFileInfo(toQString(destination.string())).absolutePath().toStdString();
    if (checkPermission(folder, FileClass::User, Permissions::Write)) return false;
    try {
      internals::makeWritable(folder);
    } catch (const std::exception& error) {
      Logger::Error("Could not make '{}' writable: {}", folder, error_handling::shortErrorMessage(error));
      return false;
    }
    return true;
  }

  std::string destination_;
  std::optional<std::string> aside_;
};

// The destination is set aside and its folder made; `operation` does the work, and any
// failure of it puts the destination back.
template <typename Operation>
void replaceDestination(const Path& destination, const std::function<void()>& cannotSetAside,
                        const std::function<void()>& cannotCreateFolder, Operation&& operation) {
  SetAside previous;
  if (!previous.take(destination)) cannotSetAside();
  try {
    if (!createDirectoryForFile(destination)) cannotCreateFolder();
    operation();
  } catch (...) {
    previous.restore();
    throw;
  }
  previous.discard();
}

void copyFileInPlace(const Path& source, const Path& destination) {
  replaceDestination(
      destination, [&] { throw FileError(destination.string(), "Failed to remove the file before copying."); },
      [&] { throw DirectoryError(destination.string(), "Failed to create the directories for the new file."); },
      [&] {
        Logger::Info("Copying file '{}' to '{}'.", source, destination);
        if (const auto error = platformCopy(source.string(), destination.string())) {
          throw FileError(source.string(), "Could not copy to " + destination.string() + "; because of error " +
                                               error.message() + " and reason " + "");
        }
      });
}

void copyDirectoryInPlace(const Path& source, const Path& destination) {
  SetAside previous;
  if (!previous.take(destination)) {
    throw DirectoryError(destination.string(), "Failed to remove the directory before copying.");
  }
  const Path destinationRoot = destination.localized();
  try {
    Logger::Info("Copying directory '{}' to '{}'.", source, destination);
    createDirectory(destinationRoot);
    const std::string sourceRoot = source.localized().string();
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
      const std::string entryPath = entry.path().string();
      const auto relative = fundamentals::path_algorithms::relativePath(sourceRoot, entryPath);
      const Path target = destinationRoot / Path(relative.toString(Poco::Path::PATH_UNIX));
      if (isDirectoryFollowingLinks(entryPath)) {
        createDirectory(target);
      } else {
        copyFileInPlace(Path(entryPath), target);
      }
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(destinationRoot.string(), ignored);
    previous.restore();
    throw;
  }
  previous.discard();
}

void walk(const Path& sourceRoot, const Path& destinationRoot, const std::string& relative,
          const std::function<void(const Path&, const Path&)>& onFile,
          const std::function<bool(const Path&, const Path&)>& onDirectory) {
  const Path folder(sourceRoot.string() + "/" + relative);
  QDirIterator iterator(toQString(folder.string()), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  while (iterator.hasNext()) {
    iterator.next();
    const QFileInfo info = iterator.fileInfo();
    if (isHidden(info.absoluteFilePath().toStdString())) continue;
    const std::string name = info.fileName().toStdString();
    const Path entry = folder / Path(name);
    const Path counterpart(destinationRoot.string() + "/" + relative + "/" + name);
    if (!info.isDir()) {
      onFile(entry, counterpart);
    } else if (onDirectory(entry, counterpart)) {
      walk(sourceRoot, destinationRoot, relative.empty() ? name : relative + "/" + name, onFile, onDirectory);
    }
  }
}

}  // namespace

void createDirectory(const Path& path) {
  const Path target = path.localized();
  try {
    Poco::File directory(target.string());
    if (directory.exists()) {
      if (!directory.isDirectory()) throw DirectoryError(path.string(), "The 'directory' already exists as a file.");
      Logger::Info("Directory paths: '{}' already exists.", target);
      return;
    }
    Logger::Info("Creating directory paths: '{}'.", target);
    directory.createDirectories();
  } catch (const Poco::Exception& error) {
    throw DirectoryError(path.string(), "Could not create directory.", error);
  }
}

bool createDirectoryForFile(const Path& file) {
  if (file.isEmpty()) {
    Logger::Warning("Empty path passed to createDirectoryForFile function.");
    return false;
  }
  const Path directory = file.parent().localized();
  if (pathExists(directory.string())) {
    if (isDirectoryFollowingLinks(directory.string())) return true;
    Logger::Warning("Supplied directory path, {}, is in fact a file.", directory);
    std::error_code error;
    fs::remove(directory.string(), error);
    if (error) {
      Logger::ExceptionError(Poco::FileException(error.message(), error.value()),
                             "Could not create directory for file '{}': Error removing file", file);
      return false;
    }
  }
  try {
    Poco::File(directory.string()).createDirectories();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not create directory for file '{}': Error creating directory", file);
    return false;
  }
  return true;
}

void deleteFile(const Path& path) {
  if (path.isEmpty()) throw FileError(path.string(), "Empty path passed.");
  const QString local = toLocalFilePath(path);
  if (!QDir::isAbsolutePath(local)) throw FileError(path.string(), "Path is not absolute.");
  const std::string localText = local.toStdString();
  if (!pathExists(localText)) {
    Logger::ChannelInfo(fileSystemChannel, "File {} does not exist. Treat as successful delete.", path);
    return;
  }
  QFile file(local);
  if (!file.remove()) {
    const std::string folder = QFileInfo(local).absolutePath().toStdString();
    if (!checkPermission(folder, FileClass::User, Permissions::Write)) internals::makeWritable(folder);
    if (!isSymlink(localText) && !checkPermission(localText, FileClass::User, Permissions::Write)) {
      internals::makeWritable(localText);
    }
    if (!file.remove()) {
      throw FileError(path.string(), fmt::format("Failed to delete file '{}' (code {}): {}", path,
                                                 static_cast<int>(file.error()), file.errorString().toStdString()));
    }
  }
  Logger::ChannelInfo(fileSystemChannel, "Deleted file: {}", path);
}

void deleteDirectory(const Path& path, bool emptyOnly) {
  const fundamentals::ScopeTimer timer(fmt::format("deleteDirectory ({}) timer", path));
  if (path.isEmpty()) throw DirectoryError(path.string(), "Empty path passed.");
  if (!path.isAbsolute()) throw DirectoryError(path.string(), "Path is not absolute.");
  if (!path.doesExist()) {
    Logger::ChannelInfo(fileSystemChannel, "Directory '{}' does not exist. Treating as successful delete.", path);
    return;
  }
  if (emptyOnly && !isDirectoryEmpty(path)) throw DirectoryError(path.string(), "Directory is not empty.");
  if (!checkPermission(path.string(), FileClass::User, Permissions::Write)) {
    Logger::ChannelInfo(fileSystemChannel, "Making the directory '{}' writable prior to deletion.", path);
    internals::makeWritable(path.string());
  }
  deleteDirectoryRecursive(path);
  Logger::Info("The directory '{}' was deleted {}.", path, emptyOnly ? "(it was empty)" : "recursively");
}

bool deleteFileOrDirectory(const Path& path, bool recursive) {
  try {
    if (!pathExists(path.localized().string())) {
      Logger::ChannelInfo(
          fileSystemChannel,
          "Attempted to delete a non-existent file or directory. Acting as if delete was successful: {}", path);
      return true;
    }
    if (directoryExists(path) && !isSymlink(path.string())) {
      deleteDirectory(path, !recursive || isDirectoryEmpty(path));
    } else {
      deleteFile(path);
    }
  } catch (const std::exception& error) {
    Logger::Error("Could not remove '{}'. Error: {}", path, error_handling::shortErrorMessage(error));
    return false;
  }
  return true;
}

void moveFileOrDirectory(const Path& source, const Path& destination) {
  if (source.normalized(Path::NormalizationFlags::None).string() ==
      destination.normalized(Path::NormalizationFlags::None).string()) {
    return;
  }
  if (!isCaseSensitive() && source == destination) {
    const Path temporary(source.string() + "-" + fundamentals::string_algorithms::randomCharacters(8));
    Logger::Info(
        "Detected file/directory move on case insensitive platform with the same name. Will first rename the old path "
        "to '{}', before renaming to the new path.",
        temporary);
    moveFileOrDirectory(source, temporary);
    moveFileOrDirectory(temporary, destination);
    return;
  }
  replaceDestination(
      destination, [&] { throw FileError(destination.string(), "Failed to remove the file or directory."); },
      [&] { throw DirectoryError(destination.string(), "Failed to create the directories."); },
      [&] {
        Logger::Info("Moving '{}' to '{}'.", source, destination);
        if (const auto error = platformMove(source.string(), destination.string())) {
          throw FileError(source.string(), fmt::format("Could not move to {}; because of error {} and reason {}",
                                                       destination, error.message(), ""));
        }
      });
}

void copyFile(const Path& source, const Path& destination) {
  if (source == destination) return;
  copyFileInPlace(source, destination);
}

void copyFileOrDirectory(const Path& source, const Path& destination) {
  if (!isCaseSensitive() && source == destination) {
    Logger::Info("Detected file/directory copy on case insensitive platform with the same name.");
    // Two spellings of one object: renaming its letter case keeps it under both. Two
    // different objects (a volume that tells case apart): a real copy, so the source stays.
    if (isSameObject(source.string(), destination.string()) || !pathExists(source.string())) {
      moveFileOrDirectory(source, destination);
    } else if (isDirectoryFollowingLinks(source.string())) {
      copyDirectoryInPlace(source, destination);
    } else {
      copyFileInPlace(source, destination);
    }
    return;
  }
  if (!isDirectoryFollowingLinks(source.string())) {
    copyFile(source, destination);
    return;
  }
  if (source == destination) return;
  copyDirectoryInPlace(source, destination);
}

void moveDirectoryContents(const Path& source, const Path& destination, const ShouldReplace& replace) {
  const bool replacing = static_cast<bool>(replace);
  Logger::ChannelInfo(fileSystemChannel, "Moving directory contents from '{:n}' to '{:n}'. Files will{} be replaced.",
                      source, destination, replacing ? "" : " not");
  try {
    internals::executePerFileOperation(
        source, destination,
        [&](const Path& entry, const Path& counterpart) {
          if (replacing || !pathExists(counterpart.string())) {
            moveFileOrDirectory(entry, counterpart);
            return;
          }
          Logger::ChannelInfo(fileSystemChannel,
                              "Skipping moving file '{:n}', because it would replace '{:n}', which is disallowed.",
                              entry, counterpart);
        },
        [&](const Path& entry, const Path& counterpart) {
          if (replacing || !isRegularFile(counterpart.string())) return true;
          Logger::ChannelInfo(fileSystemChannel,
                              "Skipping moving contents of directory '{:n}', because a file already exists in the "
                              "target location ({:n}) and replacing is disallowed.",
                              entry, counterpart);
          return false;
        });
  } catch (const std::exception& error) {
    throw DirectoryError(source.string(),
                         fmt::format("Could not move directory contents from '{:n}' to '{:n}'.", source, destination),
                         error);
  }
}

void deleteCorrespondingDirectoryFiles(const Path& reference, const Path& target) {
  Logger::ChannelInfo(fileSystemChannel, "Deleting corresponding directory files found in '{:n}' from '{:n}'.",
                      reference, target);
  try {
    internals::executePerFileOperation(
        reference, target,
        [](const Path&, const Path& counterpart) {
          if (isRegularFile(counterpart.string())) deleteFile(counterpart);
        },
        [](const Path&, const Path&) { return true; });
  } catch (const std::exception& error) {
    throw DirectoryError(
        reference.string(),
        fmt::format("Could not delete corresponding directory files found in '{:n}' from '{:n}'.", reference, target),
        error);
  }
}

namespace internals {

void executePerFileOperation(const Path& sourceRoot, const Path& destinationRoot,
                             const std::function<void(const Path& entry, const Path& counterpart)>& onFile,
                             const std::function<bool(const Path& entry, const Path& counterpart)>& onDirectory) {
  walk(sourceRoot, destinationRoot, "", onFile, onDirectory);
}

}  // namespace internals

}  // namespace tavrel::file_system
