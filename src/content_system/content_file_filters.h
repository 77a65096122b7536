#pragma once
// Filters that trim and reorder the content file lists of a `ProductContents` before a
// retrieval: duplicates, files already installed (by path, type and MD5, or by MD5 under any
// path), DLCs nobody asked for, small-files containers no file needs, and a random order.
// Each list filter has the shape `applyToContents` calls, so it runs over chosen parts:
//
//   applyToContents(AppliesTo::All, abort, toDownload,
//                   [&](const auto& abort, const auto& id, auto& files) {
//                     pcfs_filter::matchingFilesRemover(abort, id, files, installed);
//                   });
//
// `FastFileFilter` turns "is this file among those?" into one hash lookup; it holds pointers to
// files of contents that must outlive it. Filters stop early, leaving a list partly filtered,
// when the abort signal is raised.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "content_system_base/content_files.h"
#include "fundamentals/product_id.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::content_system {
class ProductContents;
enum class AppliesTo : std::uint32_t;
}  // namespace tavrel::content_system

namespace tavrel::content_system::internals {

inline constexpr const char* filteredFilesChannel = "FilteredFiles";

std::uint64_t hashFileInstallPath(const content_system_base::ProductContentFile& file);
std::uint64_t hashFileMd5(const content_system_base::ProductContentFile& file);

class FastFileFilter {
public:
  using Hash = std::function<std::uint64_t(const content_system_base::ProductContentFile&)>;
  using Equal = std::function<bool(const content_system_base::ProductContentFile&,
                                   const content_system_base::ProductContentFile&)>;
  using Predicate = std::function<bool(const content_system_base::ProductContentFile&)>;
  // Called with (the list's file, the filter's file); true removes the list's file.
  using Matcher = Equal;

  enum class Optimization : std::uint32_t { NoOptimization = 0, StopWhenAllEntriesMatched = 1 };

  struct IndirectHash {
    Hash function;
    std::size_t operator()(const content_system_base::ProductContentFile* file) const;
  };
  struct IndirectEqual {
    Equal function;
    bool operator()(const content_system_base::ProductContentFile* left,
                    const content_system_base::ProductContentFile* right) const;
  };

  static bool IncludeAll(const content_system_base::ProductContentFile&) { return true; }
  static bool EraseAllMatching(const content_system_base::ProductContentFile&,
                               const content_system_base::ProductContentFile&) {
    return true;
  }

  FastFileFilter(Hash hash, Equal equal);

  // Of two equal files the one included first stays.
  void include(const std::unique_ptr<content_system_base::ProductContentFile>& file, const Predicate& predicate);
  void include(const content_system_base::ProductContentFiles& files, const Predicate& predicate);
  void include(const fundamentals::AbortSignal& abort, const ProductContents& contents, AppliesTo parts,
               const Predicate& predicate);
  void removeMatching(const fundamentals::AbortSignal& abort, content_system_base::ProductContentFiles& files,
                      const Matcher& matcher, Optimization optimization) const;
  std::size_t size() const { return files_.size(); }

private:
  std::unordered_set<const content_system_base::ProductContentFile*, IndirectHash, IndirectEqual> files_;
};

namespace pcfs_filter {

// Of files with the same path and type only the last stays.
void duplicateRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                      content_system_base::ProductContentFiles& files);
// A uniform shuffle from one process-wide generator seeded from "/dev/urandom".
void randomizeOrder(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                    content_system_base::ProductContentFiles& files);
// Removes containers that no file of this or an earlier list refers to; `containerMd5s` carries
// the unreferenced ones from list to list.
void unreferencedSfcRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                            content_system_base::ProductContentFiles& files, std::set<std::string>& containerMd5s);
// Non-support files whose MD5 an installed non-support file has, under any path; their names go to `removed`.
void matchingHashRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                         content_system_base::ProductContentFiles& files, const ProductContents& installed,
                         std::set<std::string>& removed);
// Files installed with the same path, type and MD5.
void matchingFilesRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                          content_system_base::ProductContentFiles& files, const ProductContents& installed);
// Files with the same path and type as one of the reference contents, whatever their MD5.
void matchingPathAndTypeRemover(const fundamentals::AbortSignal& abort, const fundamentals::ProductId& productId,
                                content_system_base::ProductContentFiles& files, const ProductContents& reference);
// Empties and drops the DLCs that are not requested, and drops every empty DLC list.
void unrequestedDlcsRemover(ProductContents& contents, const std::set<fundamentals::ProductId>& requestedDlcs,
                            const fundamentals::AbortSignal& abort);

}  // namespace pcfs_filter

// The paths whose base name (last component up to its first '.') holds the product id, or, when
// both sets are non-empty, any id of both sets as well; case is ignored.
std::vector<std::string> filterPaths(const fundamentals::ProductId& productId,
                                     const std::set<fundamentals::ProductId>& first,
                                     const std::set<fundamentals::ProductId>& second,
                                     const std::vector<std::string>& paths);

}  // namespace tavrel::content_system::internals
