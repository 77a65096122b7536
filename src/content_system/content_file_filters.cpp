#include "content_system/content_file_filters.h"

#include <algorithm>
#include <mutex>
#include <random>

#include <fmt/format.h>

#include "content_system/product_contents.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/scope_timer.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::PhysicalFile;
using content_system_base::ProductContentFile;
using content_system_base::ProductContentFiles;
using content_system_base::SmallFilesContainer;
using content_system_base::SupportFile;
using service_library::Logger;

std::uint64_t hashFileInstallPath(const ProductContentFile& file) {
  return std::hash<std::string>()(file.comparisonInstallPathFileName());
}

std::uint64_t hashFileMd5(const ProductContentFile& file) { return std::hash<std::string>()(file.md5()); }

std::size_t FastFileFilter::IndirectHash::operator()(const ProductContentFile* file) const {
  if (!function) throw std::bad_function_call();
  return static_cast<std::size_t>(function(*file));
}

bool FastFileFilter::IndirectEqual::operator()(const ProductContentFile* left, const ProductContentFile* right) const {
  if (!function) throw std::bad_function_call();
  return function(*left, *right);
}

FastFileFilter::FastFileFilter(Hash hash, Equal equal)
    : files_(0, IndirectHash{std::move(hash)}, IndirectEqual{std::move(equal)}) {}

void FastFileFilter::include(const std::unique_ptr<ProductContentFile>& file, const Predicate& predicate) {
  if (file && predicate(*file)) files_.insert(file.get());
}

void FastFileFilter::include(const ProductContentFiles& files, const Predicate& predicate) {
  files_.reserve(files_.size() + files.size());
  for (const auto& file : files) include(file, predicate);
}

void FastFileFilter::include(const fundamentals::AbortSignal& abort, const ProductContents& contents, AppliesTo parts,
                             const Predicate& predicate) {
  const auto bits = static_cast<std::uint32_t>(parts);
  if (bits & static_cast<std::uint32_t>(AppliesTo::Base)) include(contents.baseFiles(), predicate);
  if (bits & static_cast<std::uint32_t>(AppliesTo::Dlcs)) {
    for (const auto& [id, files] : contents.dlcs()) {
      if (abort) return;
      include(files, predicate);
    }
  }
  if (bits & static_cast<std::uint32_t>(AppliesTo::Dependencies)) {
    for (const auto& dependency : contents.dependencies()) {
      if (abort) return;
      include(dependency, predicate);
    }
  }
}

void FastFileFilter::removeMatching(const fundamentals::AbortSignal& abort, ProductContentFiles& files,
                                    const Matcher& matcher, Optimization optimization) const {
  if (abort || files.empty()) return;
  std::size_t removed = 0;
  for (auto entry = files.begin(); entry != files.end();) {
    bool erased = false;
    if (*entry) {
      const auto found = files_.find(entry->get());
      if (found != files_.end() && matcher(**entry, **found)) {
        entry = files.erase(entry);
        erased = true;
        ++removed;
      }
    }
    if (!erased) ++entry;
    if (abort) return;
    if (optimization == Optimization::StopWhenAllEntriesMatched && removed == files_.size()) return;
  }
}

namespace pcfs_filter {

void duplicateRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId&,
                      ProductContentFiles& files) {
  for (std::size_t position = 0; position < files.size();) {
    bool erased = false;
    for (std::size_t later = position + 1; later < files.size(); ++later) {
      if (abort) return;
      if (!files[position]->isSamePathAndType(*files[later])) continue;
      Logger::ChannelInfo(filteredFilesChannel, "The two files '{}' and '{}' are duplicates.",
                          files[position]->installPathFileName(), files[later]->installPathFileName());
      files.erase(files.begin() + static_cast<std::ptrdiff_t>(position));
      erased = true;
      break;
    }
    if (!erased) ++position;
  }
}

void randomizeOrder(const fundamentals::AbortSignal&, const fundamentals::ProductId&, ProductContentFiles& files) {
  static std::mutex generatorMutex;
  static std::random_device device("/dev/urandom");
  static std::mt19937 generator(device());
  if (files.size() < 2) return;
  std::lock_guard lock(generatorMutex);
  for (std::size_t k = 0; k + 1 < files.size(); ++k) {
    std::uniform_int_distribution<std::int64_t> distribution(0, static_cast<std::int64_t>(files.size() - 1 - k));
    const auto j = static_cast<std::size_t>(distribution(generator));
    if (j != 0) std::swap(files[k], files[k + j]);
  }
}

void unreferencedSfcRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId&,
                            ProductContentFiles& files, std::set<std::string>& containerMd5s) {
  for (const auto& file : files) {
    if (abort) return;
    if (dynamic_cast<const SmallFilesContainer*>(file.get())) containerMd5s.insert(file->md5());
  }
  for (const auto& file : files) {
    if (abort) return;
    const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
    if (physical && physical->sfcReference()) containerMd5s.erase(physical->sfcReference()->containerMd5);
  }
  for (const auto& md5 : containerMd5s) {
    if (abort) return;
    std::erase_if(files, [&md5](const auto& file) {
      return dynamic_cast<const SmallFilesContainer*>(file.get()) && file->md5() == md5;
    });
  }
}

void matchingHashRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                         ProductContentFiles& files, const ProductContents& installed, std::set<std::string>& removed) {
  Logger::ChannelInfo(filteredFilesChannel, "Removing matching file hashes for product {}.", productId.str());
  fundamentals::ScopeTimer timer("Removing matching file hashes");
  const auto isSupport = [](const ProductContentFile& file) { return dynamic_cast<const SupportFile*>(&file); };
  FastFileFilter filter(hashFileMd5, [](const auto& left, const auto& right) { return left.md5() == right.md5(); });
  filter.include(abort, installed, AppliesTo::All, [&](const ProductContentFile& file) { return !isSupport(file); });
  filter.removeMatching(
      abort, files,
      [&](const ProductContentFile& file, const ProductContentFile& installedFile) {
        if (isSupport(file)) return false;
        Logger::ChannelInfo(filteredFilesChannel, "The file hashes match '{}' to '{}'.",
                            installedFile.installPathFileName(), file.installPathFileName());
        removed.insert(file.installPathFileName());
        return true;
      },
      FastFileFilter::Optimization::NoOptimization);
}

namespace {

void removeIncludedFiles(const char* step, const FastFileFilter::Equal& equal, const fundamentals::AbortSignal& abort,
                         ProductContentFiles& files, const ProductContents& reference) {
  fundamentals::ScopeTimer timer(step);
  FastFileFilter filter(hashFileInstallPath, equal);
  filter.include(abort, reference, AppliesTo::All, FastFileFilter::IncludeAll);
  filter.removeMatching(abort, files, FastFileFilter::EraseAllMatching, FastFileFilter::Optimization::NoOptimization);
}

}  // namespace

void matchingFilesRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId&,
                          ProductContentFiles& files, const ProductContents& installed) {
  removeIncludedFiles(
      "Removing known valid files", [](const auto& left, const auto& right) { return left == right; }, abort, files,
      installed);
}

void matchingPathAndTypeRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId&,
                                ProductContentFiles& files, const ProductContents& reference) {
  removeIncludedFiles(
      "Removing matching path and type files",
      [](const auto& left, const auto& right) { return left.isSamePathAndType(right); }, abort, files, reference);
}

void unrequestedDlcsRemover(ProductContents& contents, const std::set<fundamentals::ProductId>& requestedDlcs,
                            const fundamentals::AbortSignal& abort) {
  if (abort) return;
  for (auto& [id, files] : contents.dlcs()) {
    if (!requestedDlcs.count(id)) files.clear();
    if (abort) return;
  }
  std::erase_if(contents.dlcs(), [](const auto& dlc) { return dlc.second.empty(); });
}

}  // namespace pcfs_filter

std::vector<std::string> filterPaths(const fundamentals::ProductId& productId,
                                     const std::set<fundamentals::ProductId>& first,
                                     const std::set<fundamentals::ProductId>& second,
                                     const std::vector<std::string>& paths) {
  Logger::Info("Filtering paths: '{}'.", fmt::join(paths, "', '"));
  std::set<std::string> ids = {productId.str()};
  if (!first.empty() && !second.empty()) {
    for (const auto& id : first)
      if (second.count(id)) ids.insert(id.str());
  }
  std::vector<std::string> kept;
  for (const auto& path : paths) {
    const auto name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const auto baseName = name.substr(0, name.find('.'));
    // Ids are digits, so the wildcard "*<id>*" matches the same ignoring case or not.
    if (std::any_of(ids.begin(), ids.end(), [&](const auto& id) { return baseName.find(id) != std::string::npos; }))
      kept.push_back(path);
  }
  Logger::Info("Filtered paths: '{}'.", fmt::join(kept, "', '"));
  return kept;
}

}  // namespace tavrel::content_system::internals
