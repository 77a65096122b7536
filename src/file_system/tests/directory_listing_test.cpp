#include "file_system/directory_listing.h"

#include "file_system/file_attributes.h"
#include "file_system/file_system_errors.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace tavrel::file_system {
namespace {

namespace fs = std::filesystem;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

// The paths below the scratch folder, sorted, with the folder's text replaced by "".
std::vector<std::string> relative(const std::vector<Path>& paths, const TemporaryFolder& folder) {
  std::vector<std::string> result;
  for (const auto& path : paths) {
    std::string text = path.string();
    if (text.starts_with(folder.string())) text.erase(0, folder.string().size());
    result.push_back(text);
  }
  std::sort(result.begin(), result.end());
  return result;
}

using Names = std::vector<std::string>;

class DirectoryListing : public ::testing::Test {
protected:
  Path root() const { return Path(folder.string()); }
  void file(const std::string& name) { writeTextFile(folder.path() / name, name); }
  void link(const std::string& name, const fs::path& target) { fs::create_symlink(target, folder.path() / name); }

  TemporaryFolder folder;
};

TEST_F(DirectoryListing, ExistenceOfEachKind) {
  file("f");
  fs::create_directories(folder.path() / "d");
  fs::create_directories(folder.path() / "Game.app");
  link("to-d", folder.path() / "d");
  link("dangling", folder.path() / "missing");
  const auto at = [&](const char* name) { return Path((folder.path() / name).string()); };

  EXPECT_TRUE(pathExists(at("dangling").string()));
  EXPECT_FALSE(pathExists(at("missing").string()));
  EXPECT_FALSE(pathExists(""));
  EXPECT_TRUE(directoryExists(at("d")));
  EXPECT_TRUE(directoryExists(at("to-d")));
  EXPECT_FALSE(directoryExists(at("f")));
  EXPECT_TRUE(fileOrDirectoryExists(at("f")));
  EXPECT_TRUE(fileOrDirectoryExists(at("to-d")));
  EXPECT_FALSE(fileOrDirectoryExists(at("dangling")));
  EXPECT_TRUE(bundleExists(at("Game.app")));
  EXPECT_FALSE(bundleExists(at("d")));
}

TEST_F(DirectoryListing, EmptinessCountsHiddenEntries) {
  EXPECT_TRUE(isDirectoryEmpty(Path((folder.path() / "missing").string())));
  EXPECT_TRUE(isDirectoryEmpty(root()));
  file(".hidden");
  EXPECT_FALSE(isDirectoryEmpty(root()));
}

TEST_F(DirectoryListing, OneLevelListings) {
  file("a.txt");
  file("B.TXT");
  file(".dot");
  file("flagged");
  setHidden((folder.path() / "flagged").string(), true);
  fs::create_directories(folder.path() / "sub" / "inner");
  fs::create_directories(folder.path() / ".hidden-dir");
  link("to-sub", folder.path() / "sub");
  link("dangling", folder.path() / "missing");

  EXPECT_EQ(relative(listContents(root(), IncludeHidden(false)), folder),
            (Names{"/B.TXT", "/a.txt", "/sub", "/to-sub"}));
  EXPECT_EQ(relative(listContents(root(), IncludeHidden(true)), folder),
            (Names{"/.dot", "/.hidden-dir", "/B.TXT", "/a.txt", "/flagged", "/sub", "/to-sub"}));
  EXPECT_EQ(relative(listContents(root(), {"*.txt"}, IncludeHidden(false)), folder), (Names{"/B.TXT", "/a.txt"}));
  EXPECT_EQ(relative(listSubDirectories(root()), folder), (Names{"/sub", "/to-sub"}));
  EXPECT_EQ(relative(listSubDirectories(root(), {"T?-*"}), folder), (Names{"/to-sub"}));
  EXPECT_TRUE(listContents(Path((folder.path() / "missing").string()), IncludeHidden(true)).empty());
}

TEST_F(DirectoryListing, RecursiveListingSkipsHiddenFoldersAndLinkedFolders) {
  file("top");
  file("a/b/deep");
  file(".hidden/inside");
  file("a/.dotfile");
  file("elsewhere/linked");
  link("link-to-elsewhere", folder.path() / "elsewhere");
  link("link-to-top", folder.path() / "top");

  EXPECT_EQ(relative(listFilesRecursively(root()), folder),
            (Names{"/a/b/deep", "/elsewhere/linked", "/link-to-top", "/top"}));
}

TEST_F(DirectoryListing, ShallowestMatchesStopBelowFoldersWithMatches) {
  file("readme.md");
  file("A/save.sav");
  file("A/B/deeper.sav");
  file("C/D/only.SAV");
  file("E/.hidden.sav");

  EXPECT_EQ(relative(findFiles(root(), "*.sav", FindFilesPolicy::ShallowestMatches, 0), folder),
            (Names{"/A/save.sav", "/C/D/only.SAV", "/E/.hidden.sav"}));
  EXPECT_TRUE(findFiles(root(), "*.sav", FindFilesPolicy::TopDirectoryOnly, 0).empty());
  EXPECT_EQ(relative(findFiles(root(), Names{"*.sav", "*.md"}, FindFilesPolicy::WholeTree, 0), folder),
            (Names{"/A/B/deeper.sav", "/A/save.sav", "/C/D/only.SAV", "/E/.hidden.sav", "/readme.md"}));
  EXPECT_EQ(relative(findFiles(root(), "*.md", FindFilesPolicy::ShallowestMatches, 0), folder), (Names{"/readme.md"}));
}

TEST_F(DirectoryListing, MaximumCountHoldsUnderEveryPolicy) {
  for (const char* name : {"x/1.log", "x/2.log", "x/3.log", "1.log", "2.log", "3.log"}) file(name);
  for (const auto policy :
       {FindFilesPolicy::TopDirectoryOnly, FindFilesPolicy::WholeTree, FindFilesPolicy::ShallowestMatches}) {
    EXPECT_EQ(findFiles(root(), "*.log", policy, 2).size(), 2u) << static_cast<int>(policy);
  }
  fs::remove(folder.path() / "1.log");
  fs::remove(folder.path() / "2.log");
  fs::remove(folder.path() / "3.log");
  EXPECT_EQ(findFiles(root(), "*.log", FindFilesPolicy::ShallowestMatches, 2).size(), 2u);

  const auto first = findFile(root(), "*.log", true);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->string().ends_with(".log"));
  EXPECT_FALSE(findFile(root(), "*.log", false).has_value());
  EXPECT_FALSE(findFile(root(), std::vector<std::string>{"*.none"}, true).has_value());
}

TEST_F(DirectoryListing, LinkCyclesAndLinksToRootAreNotFollowedForever) {
  file("game/data/file.bin");
  link("game/data/loop", folder.path() / "game");
  EXPECT_EQ(relative(findFiles(root(), "*.bin", FindFilesPolicy::WholeTree, 0), folder),
            (Names{"/game/data/file.bin"}));

  link("game/root", "/");
  EXPECT_EQ(relative(findFiles(Path((folder.path() / "game").string()), "*.bin", FindFilesPolicy::ShallowestMatches, 0),
                     folder),
            (Names{"/game/data/file.bin"}));
  EXPECT_NE(test_support::recentLogs().find("Choosing not follow a symlink because it pointed to root."),
            std::string::npos);
}

TEST_F(DirectoryListing, SpecialEntriesAreNotFiles) {
  const auto socketPath = folder.path() / "s.sock";
  const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  ASSERT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  link("dangling.sock", folder.path() / "missing");

  EXPECT_TRUE(findFiles(root(), "*.sock", FindFilesPolicy::WholeTree, 0).empty());
  EXPECT_TRUE(listContents(root(), IncludeHidden(true)).empty());
  EXPECT_FALSE(isDirectoryEmpty(root()));
  close(descriptor);
}

TEST_F(DirectoryListing, VolumeOfPathsNotYetCreated) {
  const auto future = (folder.path() / "not" / "yet" / "there.bin").string();
  EXPECT_GT(freeSpaceForPath(future), 0u);
  EXPECT_GT(freeSpaceForPath(folder.string()), 0u);
  EXPECT_EQ(determineDeviceName(future), determineDeviceName(folder.string()));
  EXPECT_FALSE(determineDeviceName(future).empty());
  EXPECT_FALSE(filesystem(folder.string()).empty());
  EXPECT_TRUE(filesystem(future).empty());
  EXPECT_NE(test_support::recentLogs().find("Got empty filesystem type for path '" + future + "'"), std::string::npos);
  EXPECT_THROW(isNtfs("ntfs"), std::logic_error);
  EXPECT_THROW(hardLinkCount(future), std::logic_error);
}

}  // namespace
}  // namespace tavrel::file_system
