#include "file_system/file_operations.h"

#include "file_system/file_attributes.h"
#include "file_system/file_system_errors.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <optional>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using test_support::readTextFile;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

// Sets or clears the kernel's immutable flag, which even root cannot delete through; false
// when this machine does not allow it.
bool setImmutable(const fs::path& path, bool immutable) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  close(descriptor);
  return done;
}

// Runs `body` where mode bits bind: in this process when it is not root, else in a child
// process running as the unprivileged user 65534, to whom `folder` is handed over. Whether
// `body` returned true without throwing; empty when no unprivileged user can be had here.
std::optional<bool> runWhereModeBitsBind(const fs::path& folder, const std::function<bool()>& body) {
  const auto guarded = [&] {
    try {
      return body();
    } catch (const std::exception&) {
      return false;
    }
  };
  if (geteuid() != 0) return guarded();
  constexpr uid_t unprivileged = 65534;
  constexpr int noUnprivilegedUser = 2;
  for (auto ancestor = folder; ancestor != test_support::temporaryRoot().parent_path();
       ancestor = ancestor.parent_path()) {
    fs::permissions(ancestor, fs::perms::others_exec, fs::perm_options::add);
  }
  if (lchown(folder.c_str(), unprivileged, unprivileged) != 0) return std::nullopt;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (lchown(entry.path().c_str(), unprivileged, unprivileged) != 0) return std::nullopt;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(unprivileged) != 0 || setuid(unprivileged) != 0) _exit(noUnprivilegedUser);
    _exit(guarded() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == noUnprivilegedUser) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

class FileOperations : public ::testing::Test {
protected:
  ~FileOperations() override {
    for (const auto& path : immutable) setImmutable(path, false);
  }

  Path at(const std::string& relative) const { return Path((folder.path() / relative).string()); }
  fs::path raw(const std::string& relative) const { return folder.path() / relative; }
  void file(const std::string& relative, const std::string& contents = "data") {
    writeTextFile(raw(relative), contents);
  }
  std::string contents(const std::string& relative) const { return readTextFile(raw(relative)); }
  bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(raw(relative))); }
  // Names in the scratch folder, to see that nothing was left set aside.
  std::vector<std::string> names(const std::string& relative = "") const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(raw(relative))) result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }
  void makeImmutable(const std::string& relative) {
    if (!setImmutable(raw(relative), true)) GTEST_SKIP() << "the immutable flag is not available here";
    immutable.push_back(raw(relative));
  }

  TemporaryFolder folder;
  std::vector<fs::path> immutable;
};

using Names = std::vector<std::string>;

TEST_F(FileOperations, CreatingDirectories) {
  createDirectory(at("a/b/c"));
  EXPECT_TRUE(fs::is_directory(raw("a/b/c")));
  createDirectory(at("a/b/c"));
  EXPECT_NE(test_support::recentLogs().find("Directory paths: '" + at("a/b/c").string() + "' already exists."),
            std::string::npos);

  file("plain");
  try {
    createDirectory(at("plain"));
    ADD_FAILURE();
  } catch (const DirectoryError& error) {
    EXPECT_NE(error.message().find("The 'directory' already exists as a file."), std::string::npos);
  }
  EXPECT_THROW(createDirectory(at("plain/below")), DirectoryError) << "a file stands in the way";
}

TEST_F(FileOperations, FolderForAFileClearsTheWay) {
  file("occupied");
  EXPECT_TRUE(createDirectoryForFile(at("occupied/new.bin")));
  EXPECT_TRUE(fs::is_directory(raw("occupied")));

  fs::create_symlink(raw("missing"), raw("dangling"));
  EXPECT_TRUE(createDirectoryForFile(at("dangling/new.bin")));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(raw("dangling"))));

  fs::create_directories(raw("real"));
  fs::create_symlink(raw("real"), raw("linked"));
  EXPECT_TRUE(createDirectoryForFile(at("linked/new.bin")));
  EXPECT_TRUE(fs::is_symlink(raw("linked"))) << "a link to a folder is kept";
}

TEST_F(FileOperations, DeletingWhatIsNotThereSucceeds) {
  deleteFile(at("missing"));
  deleteDirectory(at("missing"), false);
  EXPECT_TRUE(deleteFileOrDirectory(at("missing"), true));
  const auto logs = test_support::recentLogs();
  EXPECT_NE(logs.find("File " + at("missing").string() + " does not exist. Treat as successful delete."),
            std::string::npos);
  EXPECT_NE(logs.find("Directory '" + at("missing").string() + "' does not exist. Treating as successful delete."),
            std::string::npos);
  EXPECT_NE(logs.find("Attempted to delete a non-existent file or directory. Acting as if delete was successful: " +
                      at("missing").string()),
            std::string::npos);
}

TEST_F(FileOperations, DeletingChecksItsArguments) {
  EXPECT_THROW(deleteFile(Path("relative/file")), FileError);
  EXPECT_THROW(deleteDirectory(Path("relative/folder"), false), DirectoryError);
  file("gone");
  deleteFile(Path("file://" + at("gone").string()));
  EXPECT_FALSE(exists("gone")) << "file URLs are accepted";
}

TEST_F(FileOperations, DeletingTreesWithLockedFilesLinksAndSpecialEntries) {
  file("tree/locked.bin");
  setReadOnly(raw("tree/locked.bin").string(), true);
  file("tree/sub/protected/inner.bin");
  fs::permissions(raw("tree/sub/protected"), fs::perms(0555));
  file("outside/kept.bin");
  fs::create_symlink(raw("outside"), raw("tree/sub/link-to-outside"));
  fs::create_symlink(raw("missing"), raw("tree/dangling"));
  ASSERT_EQ(mkfifo(raw("tree/pipe").c_str(), 0600), 0);

  deleteDirectory(at("tree"), false);
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(contents("outside/kept.bin"), "data") << "what a link points to is untouched";
  EXPECT_NE(test_support::recentLogs().find("The directory '" + at("tree").string() + "' was deleted recursively."),
            std::string::npos);
}

TEST_F(FileOperations, DeletingLinksRemovesTheLinkOnly) {
  file("target/inside");
  fs::create_symlink(raw("target"), raw("link"));
  EXPECT_TRUE(deleteFileOrDirectory(at("link"), true));
  EXPECT_FALSE(exists("link"));
  EXPECT_EQ(contents("target/inside"), "data");
}

TEST_F(FileOperations, NonRecursiveDeletionLeavesFullFolders) {
  file("full/x");
  EXPECT_FALSE(deleteFileOrDirectory(at("full"), false));
  EXPECT_TRUE(exists("full/x"));
  const auto logs = test_support::recentLogs();
  const auto line = logs.find("Could not remove '" + at("full").string() + "'. Error: ");
  ASSERT_NE(line, std::string::npos);
  EXPECT_NE(logs.find("Directory is not empty.", line), std::string::npos);

  fs::create_directories(raw("empty"));
  EXPECT_TRUE(deleteFileOrDirectory(at("empty"), false));
  EXPECT_FALSE(exists("empty"));
}

TEST_F(FileOperations, AFileThatResistsDeletionIsReported) {
  file("folder-not-file/x");
  try {
    deleteFile(at("folder-not-file"));
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_NE(error.message().find("Failed to delete file '" + at("folder-not-file").string() + "' (code "),
              std::string::npos);
  }
}

TEST_F(FileOperations, AFailureDeepInATreeNamesEveryFolderOnTheWay) {
  file("top/middle/bottom/stuck.bin");
  file("top/middle/bottom/other.bin");
  makeImmutable("top/middle/bottom/stuck.bin");

  try {
    deleteDirectory(at("top"), false);
    ADD_FAILURE();
  } catch (const DirectoryError& error) {
    const std::string report = error.what();
    EXPECT_NE(error.message().find("Could not remove directory '" + at("top").string() + "'."), std::string::npos);
    const auto middle = report.find("Could not remove directory '" + at("top/middle").string() + "'.");
    const auto bottom = report.find("Could not remove directory '" + at("top/middle/bottom").string() + "'.");
    const auto innermost = report.find("Could not remove '" + at("top/middle/bottom/stuck.bin").string() + "'.");
    EXPECT_NE(middle, std::string::npos);
    EXPECT_LT(middle, bottom);
    EXPECT_LT(bottom, innermost);
    EXPECT_NE(innermost, std::string::npos);
    EXPECT_EQ(error.rootTypes().size(), 3u);
  }
  EXPECT_TRUE(exists("top/middle/bottom/stuck.bin"));
}

TEST_F(FileOperations, MovingWithinAndAcrossFolders) {
  file("from/game.bin", "game");
  moveFileOrDirectory(at("from/game.bin"), at("to/deeper/game.bin"));
  EXPECT_FALSE(exists("from/game.bin"));
  EXPECT_EQ(contents("to/deeper/game.bin"), "game");

  file("from/tree/a/b", "b");
  moveFileOrDirectory(at("from/tree"), at("to/tree"));
  EXPECT_EQ(contents("to/tree/a/b"), "b");

  moveFileOrDirectory(at("to/tree"), at("to/./tree/"));
  EXPECT_EQ(contents("to/tree/a/b"), "b") << "a move onto itself does nothing";
}

TEST_F(FileOperations, MovingAcrossVolumes) {
  struct stat here {
  }, there{};
  if (stat(folder.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second volume at /dev/shm";
  }
  const fs::path other = fs::path("/dev/shm") / ("tavrel-files-" + std::to_string(getpid()));
  fs::remove_all(other);
  file("tree/a/b", "b");
  fs::create_symlink("a/b", raw("tree/link"));

  moveFileOrDirectory(at("tree"), Path((other / "tree").string()));
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(readTextFile(other / "tree" / "a" / "b"), "b");
  EXPECT_EQ(fs::read_symlink(other / "tree" / "link").string(), "a/b");
  fs::remove_all(other);
}

TEST_F(FileOperations, MovingOrCopyingOntoTheWrongKindReplacesIt) {
  file("source.bin", "new");
  file("occupied-dir/inner", "old");
  moveFileOrDirectory(at("source.bin"), at("occupied-dir"));
  EXPECT_EQ(contents("occupied-dir"), "new");

  file("tree/x", "x");
  file("occupied-file", "old");
  copyFileOrDirectory(at("tree"), at("occupied-file"));
  EXPECT_EQ(contents("occupied-file/x"), "x");
  EXPECT_EQ(contents("tree/x"), "x");
  EXPECT_EQ(names(), (Names{"occupied-dir", "occupied-file", "tree"})) << "nothing left set aside";
}

TEST_F(FileOperations, AFailedMoveKeepsTheDestination) {
  file("destination/precious.sav", "precious");
  EXPECT_THROW(moveFileOrDirectory(at("missing-source"), at("destination")), FileError);
  EXPECT_EQ(contents("destination/precious.sav"), "precious");

  file("parent/child/data", "child");
  EXPECT_THROW(moveFileOrDirectory(at("parent/child"), at("parent")), FileError)
      << "the destination contains the source";
  EXPECT_EQ(contents("parent/child/data"), "child");
  EXPECT_EQ(names(), (Names{"destination", "parent"}));
}

TEST_F(FileOperations, FoldersItsOwnerMayNotWriteAreOpenedForDeletionAndReplacement) {
  file("read-only/file.bin");
  file("tree/protected/inner.bin");
  file("update.bin", "new");
  file("game/data.bin", "old");
  for (const auto* folderName : {"read-only", "tree/protected", "game"})
    fs::permissions(raw(folderName), fs::perms(0555));

  const auto done = runWhereModeBitsBind(folder.path(), [&] {
    deleteFile(at("read-only/file.bin"));
    deleteDirectory(at("tree"), false);
    moveFileOrDirectory(at("update.bin"), at("game/data.bin"));
    return true;
  });
  if (!done) GTEST_SKIP() << "no unprivileged user can be had here";
  EXPECT_TRUE(*done);
  EXPECT_FALSE(exists("read-only/file.bin"));
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(contents("game/data.bin"), "new");
  EXPECT_FALSE(exists("update.bin"));
  EXPECT_EQ(names("game"), (Names{"data.bin"})) << "nothing left set aside";
  EXPECT_EQ(fs::status(raw("game")).permissions(), fs::perms(0755)) << "the owner's write bit stays added";
}

TEST_F(FileOperations, AFailedCopyKeepsTheDestination) {
  file("destination.sav", "precious");
  EXPECT_THROW(copyFile(at("missing-source"), at("destination.sav")), FileError);
  EXPECT_EQ(contents("destination.sav"), "precious");

  file("source-tree/a", "a");
  const auto socketPath = raw("source-tree/z.sock");
  const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  file("destination-tree/old", "old");

  EXPECT_THROW(copyFileOrDirectory(at("source-tree"), at("destination-tree")), FileError);
  close(descriptor);
  EXPECT_EQ(names("destination-tree"), (Names{"old"})) << "the partial copy is gone, the original back";
  EXPECT_EQ(names(), (Names{"destination-tree", "destination.sav", "source-tree"}));
}

TEST_F(FileOperations, CopyingFilesLinksAndTrees) {
  file("tree/.hidden", "h");
  file("tree/sub/deep", "d");
  fs::create_symlink("sub/deep", raw("tree/link"));
  copyFileOrDirectory(at("tree"), at("copy"));
  EXPECT_EQ(contents("copy/.hidden"), "h");
  EXPECT_EQ(contents("copy/sub/deep"), "d");
  EXPECT_EQ(fs::read_symlink(raw("copy/link")).string(), "sub/deep");
  EXPECT_EQ(contents("tree/sub/deep"), "d");

  copyFile(at("tree/sub/deep"), at("single/copy"));
  EXPECT_EQ(contents("single/copy"), "d");
  copyFile(at("tree/sub/deep"), at("tree/sub/./deep"));
  EXPECT_EQ(contents("tree/sub/deep"), "d") << "a copy onto itself does nothing";
}

TEST_F(FileOperations, MovingDirectoryContentsWithoutReplacing) {
  file("source/new.bin", "new");
  file("source/kept.bin", "source");
  file("source/.hidden", "hidden");
  file("source/blocked/inner.bin", "inner");
  file("source/merged/more.bin", "more");
  file("destination/kept.bin", "destination");
  file("destination/blocked", "a file");
  file("destination/merged/already.bin", "already");

  moveDirectoryContents(at("source"), at("destination"), ShouldReplace(false));
  EXPECT_EQ(contents("destination/new.bin"), "new");
  EXPECT_EQ(contents("destination/kept.bin"), "destination");
  EXPECT_EQ(contents("source/kept.bin"), "source");
  EXPECT_EQ(contents("source/.hidden"), "hidden");
  EXPECT_FALSE(exists("destination/.hidden"));
  EXPECT_EQ(contents("source/blocked/inner.bin"), "inner");
  EXPECT_EQ(contents("destination/blocked"), "a file");
  EXPECT_EQ(contents("destination/merged/more.bin"), "more");
  EXPECT_EQ(contents("destination/merged/already.bin"), "already");
  EXPECT_TRUE(fs::is_directory(raw("source/merged"))) << "source folders stay";

  const auto logs = test_support::recentLogs();
  EXPECT_NE(logs.find("Skipping moving file '" + at("source/kept.bin").string() + "', because it would replace"),
            std::string::npos);
  EXPECT_NE(logs.find("Skipping moving contents of directory '" + at("source/blocked").string() + "'"),
            std::string::npos);
}

TEST_F(FileOperations, MovingDirectoryContentsWithReplacing) {
  file("source/kept.bin", "source");
  file("source/blocked/inner.bin", "inner");
  file("destination/kept.bin", "destination");
  file("destination/blocked", "a file");

  moveDirectoryContents(at("source"), at("destination"), ShouldReplace(true));
  EXPECT_EQ(contents("destination/kept.bin"), "source");
  EXPECT_EQ(contents("destination/blocked/inner.bin"), "inner");
  EXPECT_FALSE(exists("source/kept.bin"));
}

TEST_F(FileOperations, MovingDirectoryContentsWrapsFailures) {
  file("source/a.bin");
  try {
    moveDirectoryContents(at("source"), at("missing/../source/a.bin/inside"), ShouldReplace(true));
    ADD_FAILURE();
  } catch (const DirectoryError& error) {
    EXPECT_NE(error.message().find("Could not move directory contents from '"), std::string::npos);
    EXPECT_FALSE(error.rootTypes().empty());
  }
}

TEST_F(FileOperations, DeletingCorrespondingFiles) {
  file("reference/a.bin");
  file("reference/sub/b.bin");
  file("reference/c.bin");
  file("target/a.bin");
  file("target/sub/b.bin");
  file("target/sub/own.bin");
  fs::create_directories(raw("target/c.bin"));
  file("target/d.bin");

  deleteCorrespondingDirectoryFiles(at("reference"), at("target"));
  EXPECT_FALSE(exists("target/a.bin"));
  EXPECT_FALSE(exists("target/sub/b.bin"));
  EXPECT_TRUE(exists("target/sub/own.bin"));
  EXPECT_TRUE(fs::is_directory(raw("target/c.bin"))) << "a folder counterpart is left alone";
  EXPECT_TRUE(exists("target/d.bin"));
  EXPECT_TRUE(exists("reference/a.bin"));
}

}  // namespace
}  // namespace tavrel::file_system
