#include "content_system/pcfs_filter.h"

#include <unordered_set>

#include "fundamentals/abort_signal.h"

namespace tavrel::content_system::pcfs_filter {

using content_system_base::PhysicalFile;
using content_system_base::ProductContentFile;
using content_system_base::ProductContentFiles;
using content_system_base::SmallFilesContainer;

namespace {

// Every file of the contents, in all groups.
template <typename Visit>
void forEachInstalledFile(const ProductContents& contents, Visit visit) {
  for (const auto& file : contents.baseFiles()) visit(*file);
  for (const auto& [dlcId, files] : contents.dlcs()) {
    for (const auto& file : files) visit(*file);
  }
  for (const auto& dependency : contents.dependencies()) {
    for (const auto& file : dependency) visit(*file);
  }
}

// Keys of installed files: comparison path, dynamic type and MD5.
std::string installedFileKey(const ProductContentFile& file) {
  return file.comparisonInstallPathFileName() + '\n' + typeid(file).name() + '\n' + file.md5();
}

template <typename Predicate>
void removeFilesWhile(const fundamentals::AbortSignal& abort, ProductContentFiles& files, Predicate remove) {
  std::erase_if(files, [&](const std::unique_ptr<ProductContentFile>& file) { return !abort && remove(*file); });
}

}  // namespace

ContentsPartFunction unrequestedDlcsRemover(const std::set<fundamentals::ProductId>& requested) {
  return [&requested](const fundamentals::AbortSignal&, const fundamentals::ProductId& productId,
                      ProductContentFiles& files) {
    if (requested.count(productId) == 0) files.clear();
  };
}

ContentsPartFunction matchingFilesRemover(const ProductContents& installed) {
  auto keys = std::make_shared<std::unordered_set<std::string>>();
  forEachInstalledFile(installed, [&](const ProductContentFile& file) { keys->insert(installedFileKey(file)); });
  return [keys](const fundamentals::AbortSignal& abort, const fundamentals::ProductId&, ProductContentFiles& files) {
    removeFilesWhile(abort, files,
                     [&](const ProductContentFile& file) { return keys->count(installedFileKey(file)) != 0; });
  };
}

ContentsPartFunction matchingHashRemover(const ProductContents& installed, std::set<std::string>& removed) {
  auto hashes = std::make_shared<std::unordered_set<std::string>>();
  forEachInstalledFile(installed, [&](const ProductContentFile& file) {
    if (!file.md5().empty()) hashes->insert(file.md5());
  });
  return [hashes, &removed](const fundamentals::AbortSignal& abort, const fundamentals::ProductId&,
                            ProductContentFiles& files) {
    removeFilesWhile(abort, files, [&](const ProductContentFile& file) {
      if (!dynamic_cast<const PhysicalFile*>(&file) || hashes->count(file.md5()) == 0) return false;
      removed.insert(file.installPathFileName());
      return true;
    });
  };
}

ContentsPartFunction unreferencedSfcRemover(std::set<std::string>& removed) {
  return
      [&removed](const fundamentals::AbortSignal& abort, const fundamentals::ProductId&, ProductContentFiles& files) {
        std::unordered_set<std::string> referenced;
        for (const auto& file : files) {
          const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
          if (physical && physical->sfcReference()) referenced.insert(physical->sfcReference()->containerMd5);
        }
        removeFilesWhile(abort, files, [&](const ProductContentFile& file) {
          if (!dynamic_cast<const SmallFilesContainer*>(&file) || referenced.count(file.md5()) != 0) return false;
          removed.insert(file.md5());
          return true;
        });
      };
}

}  // namespace tavrel::content_system::pcfs_filter
