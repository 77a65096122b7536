#include "product_modification/contained_paths.h"

#include <filesystem>
#include <system_error>

#include "content_system/installed_files.h"
#include "content_system/product_contents.h"
#include "error_handling/traced_error.h"

namespace tavrel::product_modification::internals {

namespace {

namespace fs = std::filesystem;

// Resolves the links that exist; what does not exist yet is taken as written.
fs::path resolvedPath(const std::string& path) {
  std::error_code error;
  auto resolved = fs::weakly_canonical(fs::absolute(fs::path(path)), error);
  if (error) resolved = fs::absolute(fs::path(path)).lexically_normal();
  // "folder/" names the folder itself.
  return resolved.has_filename() ? resolved : resolved.parent_path();
}

bool isStrictlyBelow(const fs::path& path, const fs::path& folder) {
  const auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

ContainedFolders::ContainedFolders(const std::vector<std::string>& folders) {
  for (const auto& folder : folders) {
    if (!folder.empty()) folders_.push_back(resolvedPath(folder));
  }
}

bool ContainedFolders::contains(const std::string& path) const {
  // The entry itself may be a link (a content symbolic link); only the way to it must stay inside.
  const fs::path entry = fs::absolute(fs::path(path)).lexically_normal();
  const auto parentText = entry.parent_path().string();
  auto parent = resolvedParents_.find(parentText);
  if (parent == resolvedParents_.end()) parent = resolvedParents_.emplace(parentText, resolvedPath(parentText)).first;
  const fs::path resolved = parent->second / entry.filename();
  for (const auto& folder : folders_) {
    if (isStrictlyBelow(resolved, folder)) return true;
  }
  return false;
}

void ContainedFolders::check(const std::string& path) const {
  if (!contains(path)) throw error_handling::TracedError("'" + path + "' lies outside the installation's folders.");
}

bool isInsideFolders(const std::string& path, const std::vector<std::string>& folders) {
  return ContainedFolders(folders).contains(path);
}

void checkInsideFolders(const std::string& path, const std::vector<std::string>& folders) {
  ContainedFolders(folders).check(path);
}

void checkLinkTarget(const std::string& gameFolder, const std::string& linkPath, const std::string& target) {
  const fs::path link = fs::path(content_system::joinInsideFolder(gameFolder, linkPath, "game folder"));
  const fs::path targetPath(target);
  const auto landing = (link.parent_path() / targetPath).lexically_normal();
  if (target.empty() || targetPath.is_absolute() ||
      !isStrictlyBelow(resolvedPath(landing.string()), resolvedPath(gameFolder))) {
    throw error_handling::TracedError("The link '" + linkPath + "' points to '" + target +
                                      "', outside the game folder.");
  }
}

void checkContentsPaths(const std::string& gameFolder, const std::string& supportRoot, const std::string& extras,
                        const content_system::ProductContents& contents) {
  const ContainedFolders folders({gameFolder, supportRoot, extras});
  const auto check = [&](const fundamentals::ProductId& productId, const content_system_base::ProductContentFile& file,
                         bool global) {
    folders.check(content_system::pathForInstalledFile(gameFolder, supportRoot, extras, productId, file, global));
    if (const auto* link = dynamic_cast<const content_system_base::SymbolicLink*>(&file)) {
      checkLinkTarget(gameFolder, link->installPathFileName(), link->target());
    }
  };
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) {
    for (const auto& file : *entry->second) check(entry->first, *file, false);
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency) check(contents.productId(), *file, dependency.isGlobal());
  }
}

bool isSingleFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace tavrel::product_modification::internals
