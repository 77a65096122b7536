#pragma once
// Checks that keep what a build's manifest or the installed-file records name inside the
// folders of an installation: the game folder, the support root and the extras folder. Paths
// are compared after resolving the links that exist on the way, so a link inside a folder
// cannot carry a move, copy or delete out of it.
//
//   internals::checkInsideFolders(target, {gameFolder, supportRoot, extras});   // throws when outside
//   internals::checkLinkTarget(gameFolder, "Contents/Current", "A");             // throws when outside

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::product_modification::internals {

// The folders of one pass over many paths: each folder is resolved once, and the resolved form
// of a path's parent is remembered for the next path in the same folder.
class ContainedFolders {
public:
  explicit ContainedFolders(const std::vector<std::string>& folders);

  // True when `path`, its existing links resolved, lies inside one of the folders (a folder
  // itself does not count as inside).
  bool contains(const std::string& path) const;
  // Throws `TracedError` "'<path>' lies outside the installation's folders." otherwise.
  void check(const std::string& path) const;

private:
  std::vector<std::filesystem::path> folders_;
  mutable std::unordered_map<std::string, std::filesystem::path> resolvedParents_;
};

// One path against `folders`, as `ContainedFolders` does.
bool isInsideFolders(const std::string& path, const std::vector<std::string>& folders);
void checkInsideFolders(const std::string& path, const std::vector<std::string>& folders);

// A link at `linkPath` (relative to the game folder) pointing to `target` (relative to the
// link's folder) must stay in the game folder: an absolute target, or one that climbs out,
// throws `TracedError`.
void checkLinkTarget(const std::string& gameFolder, const std::string& linkPath, const std::string& target);

// Every entry of the contents lands inside its folder and every link's target stays in the
// game folder; throws `TracedError` for the first that does not. Run before anything moves.
void checkContentsPaths(const std::string& gameFolder, const std::string& supportRoot, const std::string& extras,
                        const content_system::ProductContents& contents);

// A folder name the game folder may be renamed to: one name, not "." or "..".
bool isSingleFolderName(const std::string& name);

}  // namespace tavrel::product_modification::internals
