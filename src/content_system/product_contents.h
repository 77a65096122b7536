#pragma once
// The files of one retrieval: a product's own files, its DLCs' files and the store-supplied
// dependencies, with the manifest generation and build they come from; and where each file is
// downloaded to.
//
//   ProductContents contents(productId, buildId, 2, fundamentals::nullopt);
//   contents.baseFiles().push_back(std::move(file));
//   for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry)
//     download(entry->first, *entry->second);              // base, then DLCs; not dependencies
//   auto partial = pathForDownloadingFile(folder, productId, *file);   // "<folder>/<path>.download"
//
// Download paths stay inside the download folder: an install path that is absolute or climbs
// out of it with ".." is refused with `TracedError`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::content_system {

namespace internals {
class SubChunkCalculator;
}

// Contents that name one file twice in one list.
class ProductContentsConsistencyError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

enum class BuildSelectionStrategy : std::int32_t { Installation = 0, Update = 1, Repair = 2 };

// Parts of a `ProductContents` an operation applies to.
enum class AppliesTo : std::uint32_t { Base = 1, Dlcs = 2, BaseAndDlcs = 3, Dependencies = 4, All = 255 };

class ProductContents {
public:
  using Entry = std::pair<fundamentals::ProductId, const content_system_base::ProductContentFiles*>;

  // Iterates the base list under the product's id, then each DLC's list in id order.
  class ConstIterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    ConstIterator(const ProductContents& contents, std::size_t position);
    // Throws `std::range_error` at the end.
    const Entry& operator*() const;
    const Entry* operator->() const { return &**this; }
    ConstIterator& operator++();
    ConstIterator& operator--();
    friend bool operator==(const ConstIterator& left, const ConstIterator& right) {
      return left.contents_ == right.contents_ && left.position_ == right.position_;
    }

  private:
    const ProductContents* contents_;
    std::size_t position_;
    mutable Entry entry_;
  };

  ProductContents(fundamentals::ProductId productId, std::uint64_t buildId, std::uint8_t generation,
                  fundamentals::Optional<std::string> language);

  const fundamentals::ProductId& productId() const { return productId_; }
  std::uint64_t buildId() const { return buildId_; }
  std::uint8_t generation() const { return generation_; }
  // Empty when the contents are for no particular language.
  const fundamentals::Optional<std::string>& language() const { return language_; }
  // The build's version name as the store shows it.
  const std::string& versionName() const { return versionName_; }
  void setVersionName(std::string versionName) { versionName_ = std::move(versionName); }

  content_system_base::ProductContentFiles& baseFiles() { return baseFiles_; }
  const content_system_base::ProductContentFiles& baseFiles() const { return baseFiles_; }
  std::map<fundamentals::ProductId, content_system_base::ProductContentFiles>& dlcs() { return dlcs_; }
  const std::map<fundamentals::ProductId, content_system_base::ProductContentFiles>& dlcs() const { return dlcs_; }
  std::vector<fundamentals::ProductId> dlcIds() const;
  bool hasDependency(const std::string& name) const;
  // To the base list when `productId` is the contents' own, else to that DLC's list (created).
  void addGameContent(const fundamentals::ProductId& productId,
                      std::unique_ptr<content_system_base::ProductContentFile> file);
  std::vector<content_system_base::ZarnSuppliedDependency>& dependencies() { return dependencies_; }
  const std::vector<content_system_base::ZarnSuppliedDependency>& dependencies() const { return dependencies_; }

  // Entries of the base, DLC and dependency lists.
  std::size_t filesCount() const;
  bool empty() const { return filesCount() == 0; }
  // Entries of the base list and of the DLC lists.
  std::size_t gameFilesCount() const;
  // Every list copied file by file.
  ProductContents clone() const;
  // Drops each base or DLC entry whose install path a later list (base first, then DLCs in id
  // order) has too: the later list's entry wins. Stops when aborted.
  void removeOverriddenFiles(const fundamentals::AbortSignal& abort);
  // Whether one list (base, a DLC or a dependency) has two files of the same path and type;
  // false once aborted.
  bool containsDuplicates(const fundamentals::AbortSignal& abort) const;
  // The uncompressed sizes of every physical file.
  std::uint64_t filesSize() const;
  // The ranged requests that fetch every chunk of every file.
  std::uint64_t subChunksCount(const internals::SubChunkCalculator& calculator) const;

  ConstIterator cbegin() const { return ConstIterator(*this, 0); }
  ConstIterator cend() const { return ConstIterator(*this, 1 + dlcs_.size()); }

private:
  template <typename Function>
  void forEachFileList(Function function) const;

  fundamentals::ProductId productId_;
  std::uint64_t buildId_;
  std::uint8_t generation_;
  fundamentals::Optional<std::string> language_;
  std::string versionName_;
  content_system_base::ProductContentFiles baseFiles_;
  std::map<fundamentals::ProductId, content_system_base::ProductContentFiles> dlcs_;
  std::vector<content_system_base::ZarnSuppliedDependency> dependencies_;
};

using ContentsPartFunction =
    std::function<void(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                       content_system_base::ProductContentFiles& files)>;

// Calls `function` for each part the mask names (base under the product's id, DLCs in id
// order, dependencies under an empty id), stopping once the abort signal is raised; DLCs and
// dependencies left without files are erased.
void applyToContents(AppliesTo parts, const fundamentals::AbortSignal& abort, ProductContents& contents,
                     const ContentsPartFunction& function);

// `folder` joined with the normalised `relative` path; a path that is empty, absolute or climbs
// out with ".." throws `TracedError` "The install path '<relative>' leaves the <folderName>.".
std::string joinInsideFolder(const std::string& folder, const std::string& relative, std::string_view folderName);

// The finished file: the folder joined with the install path; support files lie below
// "__support/<productId>".
std::string pathForDownloadedFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                  const std::string& installPath, bool supportFile);
std::string pathForDownloadedFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                  const content_system_base::ProductContentFile& file);
// The partial file: the finished file's path plus ".download".
std::string pathForDownloadingFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                   const std::string& installPath, bool supportFile);
std::string pathForDownloadingFile(const std::string& downloadFolder, const fundamentals::ProductId& productId,
                                   const content_system_base::ProductContentFile& file);

}  // namespace tavrel::content_system
