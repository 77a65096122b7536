#pragma once
// Scratch folders of one installation (downloads, game, support root, extras, global
// dependencies) and small helpers to put downloaded files in place and read the result.
//
//   InstallationFolders folders;
//   auto contents = folders.contents("42");
//   folders.download(contents, "42", std::make_unique<GameFile>("bin/run", "m1"), "bytes");

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <Poco/Path.h>

#include "content_system/product_contents.h"
#include "content_system/progress_update.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_modification::test_fixtures {

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Every file and folder below `root` as relative paths, links as "path -> target".
inline std::vector<std::string> treeOf(const std::filesystem::path& root) {
  std::vector<std::string> entries;
  if (!std::filesystem::exists(root)) return entries;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    auto relative = it->path().lexically_relative(root).string();
    if (it->is_symlink()) relative += " -> " + std::filesystem::read_symlink(it->path()).string();
    entries.push_back(relative);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

struct InstallationFolders {
  test_support::TemporaryFolder scratch;
  std::filesystem::path downloads = scratch.path() / "downloads";
  std::filesystem::path game = scratch.path() / "Games" / "Title";
  std::filesystem::path support = scratch.path() / "Support";
  std::filesystem::path extras = scratch.path() / "Extras";
  std::filesystem::path globals = scratch.path() / "Globals";

  Poco::Path poco(const std::filesystem::path& path) const { return Poco::Path(path.string()); }

  // Adds the file to the contents (base when `owner` is the contents' id) and writes its
  // downloaded bytes where the retrieval would have left them.
  void download(content_system::ProductContents& contents, const std::string& owner,
                std::unique_ptr<content_system_base::ProductContentFile> file, const std::string& bytes) {
    const auto* physical = dynamic_cast<const content_system_base::PhysicalFile*>(file.get());
    if (physical) {
      const bool extra = dynamic_cast<const content_system_base::ExtraFile*>(file.get()) != nullptr;
      writeText(content_system::pathForDownloadedFile(
                    downloads.string(), extra ? fundamentals::ProductId::Empty : fundamentals::ProductId(owner), *file),
                bytes);
    }
    contents.addGameContent(fundamentals::ProductId(owner), std::move(file));
  }
};

inline content_system::ProductContents makeContents(const std::string& productId) {
  return content_system::ProductContents(fundamentals::ProductId(productId), 7, 2, std::string("en-US"));
}

}  // namespace tavrel::product_modification::test_fixtures
