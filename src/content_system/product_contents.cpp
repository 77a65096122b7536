#include "content_system/product_contents.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <typeinfo>
#include <unordered_set>

#include <fmt/format.h>

#include "content_system/sub_chunk_calculator.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"

namespace tavrel::content_system {

using content_system_base::PhysicalFile;
using content_system_base::ProductContentFiles;

ProductContents::ConstIterator::ConstIterator(const ProductContents& contents, std::size_t position)
    : contents_(&contents), position_(position) {}

const ProductContents::Entry& ProductContents::ConstIterator::operator*() const {
  if (position_ == 0) {
    entry_ = {contents_->productId_, &contents_->baseFiles_};
    return entry_;
  }
  if (position_ > contents_->dlcs_.size()) throw std::range_error("Attempt to derefence end of an iterator.");
  const auto dlc = std::next(contents_->dlcs_.begin(), static_cast<std::ptrdiff_t>(position_ - 1));
  entry_ = {dlc->first, &dlc->second};
  return entry_;
}

ProductContents::ConstIterator& ProductContents::ConstIterator::operator++() {
  ++position_;
  return *this;
}

ProductContents::ConstIterator& ProductContents::ConstIterator::operator--() {
  --position_;
  return *this;
}

ProductContents::ProductContents(fundamentals::ProductId productId, std::uint64_t buildId, std::uint8_t generation,
                                 fundamentals::Optional<std::string> language)
    : productId_(std::move(productId)), buildId_(buildId), generation_(generation), language_(std::move(language)) {}

std::size_t ProductContents::gameFilesCount() const {
  std::size_t count = baseFiles_.size();
  for (const auto& [dlcId, files] : dlcs_) count += files.size();
  return count;
}

ProductContents ProductContents::clone() const {
  ProductContents copy(productId_, buildId_, generation_, language_);
  copy.versionName_ = versionName_;
  const auto copyFiles = [](const content_system_base::ProductContentFiles& from,
                            content_system_base::ProductContentFiles& to) {
    to.reserve(from.size());
    for (const auto& file : from) to.push_back(content_system_base::duplicate(*file));
  };
  copyFiles(baseFiles_, copy.baseFiles_);
  for (const auto& [dlcId, files] : dlcs_) copyFiles(files, copy.dlcs_[dlcId]);
  for (const auto& dependency : dependencies_) {
    copy.dependencies_.emplace_back(dependency.name());
    copy.dependencies_.back().executablePath = dependency.executablePath;
    copy.dependencies_.back().executableArguments = dependency.executableArguments;
    copy.dependencies_.back().global = dependency.global;
    copy.dependencies_.back().scriptInterpreter = dependency.scriptInterpreter;
    copyFiles(dependency, copy.dependencies_.back());
  }
  return copy;
}

void ProductContents::removeOverriddenFiles(const fundamentals::AbortSignal& abort) {
  std::vector<content_system_base::ProductContentFiles*> groups{&baseFiles_};
  for (auto& [dlcId, files] : dlcs_) groups.push_back(&files);
  std::unordered_set<std::string> laterPaths;
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    if (abort) return;
    std::unordered_set<std::string> ownPaths;
    std::erase_if(**group, [&](const auto& file) {
      const auto path = file->comparisonInstallPathFileName();
      ownPaths.insert(path);
      return laterPaths.count(path) != 0;
    });
    laterPaths.merge(ownPaths);
  }
  std::erase_if(dlcs_, [](const auto& dlc) { return dlc.second.empty(); });
}

bool ProductContents::containsDuplicates(const fundamentals::AbortSignal& abort) const {
  const auto hasTwice = [&abort](const content_system_base::ProductContentFiles& files) {
    std::unordered_set<std::string> seen;
    for (const auto& file : files) {
      if (abort) return false;
      if (!seen.insert(file->comparisonInstallPathFileName() + '\n' + typeid(*file).name()).second) return true;
    }
    return false;
  };
  if (hasTwice(baseFiles_)) return true;
  for (const auto& [dlcId, files] : dlcs_)
    if (hasTwice(files)) return true;
  return std::any_of(dependencies_.begin(), dependencies_.end(), hasTwice);
}

bool ProductContents::hasDependency(const std::string& name) const {
  return std::any_of(dependencies_.begin(), dependencies_.end(),
                     [&](const auto& dependency) { return dependency.name() == name; });
}

void ProductContents::addGameContent(const fundamentals::ProductId& productId,
                                     std::unique_ptr<content_system_base::ProductContentFile> file) {
  if (productId == productId_) {
    baseFiles_.push_back(std::move(file));
  } else {
    dlcs_[productId].push_back(std::move(file));
  }
}

std::vector<fundamentals::ProductId> ProductContents::dlcIds() const {
  std::vector<fundamentals::ProductId> ids;
  for (const auto& dlc : dlcs_) ids.push_back(dlc.first);
  return ids;
}

template <typename Function>
void ProductContents::forEachFileList(Function function) const {
  function(baseFiles_);
  for (const auto& dlc : dlcs_) function(dlc.second);
  for (const auto& dependency : dependencies_) function(dependency);
}

std::size_t ProductContents::filesCount() const {
  std::size_t count = 0;
  forEachFileList([&](const ProductContentFiles& files) { count += files.size(); });
  return count;
}

std::uint64_t ProductContents::filesSize() const {
  std::uint64_t size = 0;
  forEachFileList([&](const ProductContentFiles& files) {
    for (const auto& file : files)
      if (const auto* physical = dynamic_cast<const PhysicalFile*>(file.get())) size += physical->fileSize();
  });
  return size;
}

std::uint64_t ProductContents::subChunksCount(const internals::SubChunkCalculator& calculator) const {
  std::uint64_t count = 0;
  forEachFileList([&](const ProductContentFiles& files) {
    for (const auto& file : files)
      if (const auto* physical = dynamic_cast<const PhysicalFile*>(file.get()))
        for (const auto& chunk : physical->chunks()) count += calculator.numberOfSubChunksInChunk(chunk);
  });
  return count;
}

void applyToContents(AppliesTo parts, const fundamentals::AbortSignal& abort, ProductContents& contents,
                     const ContentsPartFunction& function) {
  const auto mask = static_cast<std::uint32_t>(parts);
  if (abort) return;
  if (mask & static_cast<std::uint32_t>(AppliesTo::Base)) {
    function(abort, contents.productId(), contents.baseFiles());
    if (abort) return;
  }
  if (mask & static_cast<std::uint32_t>(AppliesTo::Dlcs)) {
    for (auto& [dlcId, files] : contents.dlcs()) {
      function(abort, dlcId, files);
      if (abort) return;
    }
    std::erase_if(contents.dlcs(), [](const auto& dlc) { return dlc.second.empty(); });
  }
  if (mask & static_cast<std::uint32_t>(AppliesTo::Dependencies)) {
    for (auto& dependency : contents.dependencies()) {
      function(abort, fundamentals::ProductId(), dependency);
      if (abort) return;
    }
    std::erase_if(contents.dependencies(), [](const auto& dependency) { return dependency.empty(); });
  }
}

std::string joinInsideFolder(const std::string& folder, const std::string& relative, std::string_view folderName) {
  const std::filesystem::path path(relative);
  const auto normal = path.lexically_normal();
  if (relative.empty() || path.is_absolute() || path.has_root_directory() || normal.empty() ||
      *normal.begin() == "..") {
    throw error_handling::TracedError(fmt::format("The install path '{}' leaves the {}.", relative, folderName));
  }
  return (std::filesystem::path(folder) / normal).string();
}

std::string pathForDownloadedFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                  const std::string& installPath, bool supportFile) {
  if (supportFile) {
    return joinInsideFolder((std::filesystem::path(downloadFolder) / "__support" / productId.str()).string(),
                            installPath, "download folder");
  }
  return joinInsideFolder(downloadFolder, installPath, "download folder");
}

std::string pathForDownloadedFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                  const content_system_base::ProductContentFile& file) {
  return pathForDownloadedFile(downloadFolder, productId, file.installPathFileName(),
                               dynamic_cast<const content_system_base::SupportFile*>(&file) != nullptr);
}

std::string pathForDownloadingFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                   const std::string& installPath, bool supportFile) {
  return pathForDownloadedFile(downloadFolder, productId, installPath, supportFile) + ".download";
}

std::string pathForDownloadingFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                   const content_system_base::ProductContentFile& file) {
  return pathForDownloadedFile(downloadFolder, productId, file) + ".download";
}

}  // namespace tavrel::content_system
