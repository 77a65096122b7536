#include "file_system/file_attributes.h"

#include "file_system/file_system_errors.h"
#include "file_system/path.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

unsigned modeOf(const fs::path& path) { return static_cast<unsigned>(fs::status(path).permissions()) & 07777; }

class FileAttributes : public ::testing::Test {
protected:
  // A file with exactly the given mode.
  std::string file(const std::string& name, unsigned mode) {
    const auto path = folder.path() / name;
    writeTextFile(path, "data");
    fs::permissions(path, fs::perms(mode));
    return path.string();
  }

  static std::size_t positionOf(const std::string& logs, const std::string& text, std::size_t from = 0) {
    return logs.find(text, from);
  }

  TemporaryFolder folder;
};

TEST_F(FileAttributes, OwnerWriteNeedsTheLockFlagClear) {
  const auto path = file("a", 0644);
  EXPECT_TRUE(canWrite(path, FileClass::User));
  EXPECT_TRUE(canRead(path, FileClass::User | FileClass::Group | FileClass::Other));
  EXPECT_FALSE(canWrite(path, FileClass::Group));
  EXPECT_FALSE(canExecute(path, FileClass::User));
  EXPECT_TRUE(checkPermission(path, FileClass{}, Permissions::Write)) << "no class asked";

  setReadOnly(path, true);
  EXPECT_TRUE(isReadOnly(path));
  EXPECT_FALSE(canWrite(path, FileClass::User));
  EXPECT_TRUE(canRead(path, FileClass::User)) << "the lock only takes away writing";
  setReadOnly(path, false);
  EXPECT_TRUE(canWrite(path, FileClass::User));
}

TEST_F(FileAttributes, AddingPermissionsLiftsTheLockForTheChangeOnly) {
  const auto path = file("locked", 0444);
  setReadOnly(path, true);

  addFilePermissions(path, Permissions::Write | Permissions::Execute, FileClass::User | FileClass::Group);
  EXPECT_EQ(modeOf(path), 0774u);
  EXPECT_TRUE(isReadOnly(path));

  const auto logs = test_support::recentLogs();
  const auto unset = positionOf(logs, "The file '" + path + "' read-only flag was unset.");
  const auto added = positionOf(logs, "Added permissions '0x6' on file '" + path + "'.", unset);
  const auto set = positionOf(logs, "The file '" + path + "' read-only flag was set.", added);
  EXPECT_NE(unset, std::string::npos);
  EXPECT_NE(added, std::string::npos);
  EXPECT_NE(set, std::string::npos);
}

TEST_F(FileAttributes, PermissionsAlreadyInPlaceAreLeftAlone) {
  const auto path = file("b", 0644);
  addFilePermissions(path, Permissions::Write, FileClass::User);
  removeFilePermissions(path, Permissions::Execute, FileClass::Other);
  EXPECT_EQ(modeOf(path), 0644u);
  const auto logs = test_support::recentLogs();
  EXPECT_NE(logs.find("File '" + path + "' already has the requested permissions (0x2) set."), std::string::npos);
  EXPECT_NE(logs.find("File '" + path + "' already has the requested permissions (0x4) removed."), std::string::npos);

  removeFilePermissions(path, Permissions::Read, FileClass::Group | FileClass::Other);
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(FileAttributes, ChangingPermissionsOfAMissingFileThrows) {
  const auto missing = (folder.path() / "missing").string();
  EXPECT_THROW(addFilePermissions(missing, Permissions::Write, FileClass::User), AttributeError);
  EXPECT_THROW(setReadOnly(missing, true), AttributeError);
  EXPECT_FALSE(isReadOnly(missing));
  EXPECT_NE(test_support::recentLogs().find("Failed to determine read-only attribute, defaulting to false."),
            std::string::npos);
}

TEST_F(FileAttributes, WritableMeansTheOwnerOnly) {
  const auto path = file("c", 0644);
  setWritable(path, false);
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_TRUE(isReadOnly(path));

  setWritable(path, true);
  EXPECT_EQ(modeOf(path), 0644u) << "group and others never gain write permission";
  EXPECT_FALSE(isReadOnly(path));
}

TEST_F(FileAttributes, ExecutableAddsTheExecuteBitsOfAllClasses) {
  const auto path = file("run.sh", 0644);
  EXPECT_TRUE(setExecutable(path));
  EXPECT_EQ(modeOf(path), 0755u);
  EXPECT_FALSE(setExecutable((folder.path() / "missing").string()));
}

TEST_F(FileAttributes, HiddenItems) {
  const auto dotted = file(".config", 0644);
  const auto plain = file("plain", 0644);
  EXPECT_TRUE(isHidden(".anything-relative"));
  EXPECT_TRUE(isHidden(dotted));
  EXPECT_FALSE(isHidden(plain));
  EXPECT_FALSE(isHidden((folder.path() / "missing").string()));

  setHidden(plain, true);
  EXPECT_TRUE(isHidden(plain));
  setHidden(plain, false);
  EXPECT_FALSE(isHidden(plain));
}

TEST_F(FileAttributes, HidingKeepsWriteProtectionAsItWas) {
  const auto withoutWriteBits = file("d", 0444);
  setHidden(withoutWriteBits, true);
  EXPECT_TRUE(isHidden(withoutWriteBits));
  EXPECT_EQ(modeOf(withoutWriteBits), 0444u);
  EXPECT_FALSE(isReadOnly(withoutWriteBits)) << "a file without write bits is not locked as a side effect";

  const auto locked = file("e", 0644);
  setReadOnly(locked, true);
  setHidden(locked, true);
  EXPECT_TRUE(isHidden(locked));
  EXPECT_EQ(modeOf(locked), 0644u);
  EXPECT_TRUE(isReadOnly(locked));
}

TEST_F(FileAttributes, SymbolicLinks) {
  const auto link = folder.path() / "deep" / "er" / "link";
  createSymlink(link.string(), "../target");
  EXPECT_TRUE(isSymlink(link.string()));
  EXPECT_EQ(fs::read_symlink(link).string(), "../target");
  EXPECT_EQ(modeOf(folder.path() / "deep"), 0755u);
  EXPECT_EQ(modeOf(folder.path() / "deep" / "er"), 0755u);
  EXPECT_NE(test_support::recentLogs().find("Creating Symbolic Link: " + link.string() + " -> ../target."),
            std::string::npos);

  const auto occupied = folder.path() / "occupied";
  writeTextFile(occupied / "inner" / "file", "x");
  createSymlink(occupied.string(), "elsewhere");
  EXPECT_TRUE(isSymlink(occupied.string()));

  EXPECT_FALSE(isSymlink((folder.path() / "deep").string()));
  EXPECT_FALSE(isSymlink((folder.path() / "missing").string()));
  EXPECT_FALSE(isSymlink(""));

  EXPECT_TRUE(deleteSymlink(link.string()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  const auto missing = (folder.path() / "missing").string();
  EXPECT_FALSE(deleteSymlink(missing));
  EXPECT_NE(test_support::recentLogs().find("Failed deleting symbolic Link at " + missing + " with error"),
            std::string::npos);
}

TEST_F(FileAttributes, RegularFilesAreFoundThroughLinksOnly) {
  const auto target = folder.path() / "target";
  writeTextFile(target, "x");
  fs::create_symlink(target, folder.path() / "to-target");
  fs::create_symlink(folder.path() / "missing", folder.path() / "dangling");
  fs::create_directory(folder.path() / "sub");

  EXPECT_TRUE(isRegularFile(target.string()));
  EXPECT_TRUE(isRegularFile((folder.path() / "to-target").string()));
  for (const std::string& other : {(folder.path() / "dangling").string(), (folder.path() / "sub").string(),
                                   (folder.path() / "missing").string(), "file://" + target.string(), std::string()}) {
    EXPECT_FALSE(isRegularFile(other)) << other;
  }
}

TEST_F(FileAttributes, LinkInAFolderThatCannotBeCreatedThrows) {
  const auto blocker = file("blocker", 0644);
  EXPECT_THROW(createSymlink(blocker + "/sub/link", "t"), SymbolicLinkError);
}

TEST_F(FileAttributes, BundleVersions) {
  const auto app = folder.path() / "Game.app";
  writeTextFile(app / "Contents" / "Info.plist",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
                "<string>1.2.3</string></dict></plist>");
  EXPECT_EQ(readFileVersion(Path(app.string())), fundamentals::Version(1, 2, 3, 0));

  const auto bare = folder.path() / "Bare.app";
  fs::create_directories(bare);
  EXPECT_THROW(readFileVersion(Path(bare.string())), FileError);
  try {
    readFileVersion(Path((folder.path() / "None.app").string()));
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_NE(error.message().find("The bundle does not exist."), std::string::npos);
  }
  EXPECT_THROW(readProductVersion(Path(app.string())), std::logic_error);
  EXPECT_THROW(readProductVersionString(Path(app.string())), std::logic_error);
}

}  // namespace
}  // namespace tavrel::file_system
