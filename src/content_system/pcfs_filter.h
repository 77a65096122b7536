#pragma once
// Filters over one file group of a `ProductContents` (base, one DLC or one dependency), in the
// shape `applyToContents` runs them: abort signal, the group's product id, the group.
//
//   applyToContents(AppliesTo::All, abort, download, pcfs_filter::matchingFilesRemover(installed));
//   std::set<std::string> moved;
//   applyToContents(AppliesTo::BaseAndDlcs, abort, download, pcfs_filter::matchingHashRemover(installed, moved));
//
// Each filter keeps the order of what it leaves and stops when the abort signal is raised.

#include <set>
#include <string>

#include "content_system/product_contents.h"

namespace tavrel::content_system::pcfs_filter {

// Removes DLC groups whose product id is not requested (meant for `AppliesTo::Dlcs`).
ContentsPartFunction unrequestedDlcsRemover(const std::set<fundamentals::ProductId>& requested);
// Removes files equal in path, type and MD5 to a file of `installed`.
ContentsPartFunction matchingFilesRemover(const ProductContents& installed);
// Removes physical files whose MD5 is that of some file of `installed`; their paths go to `removed`.
ContentsPartFunction matchingHashRemover(const ProductContents& installed, std::set<std::string>& removed);
// Removes small-files containers that no file of the group refers to; their MD5s go to `removed`.
ContentsPartFunction unreferencedSfcRemover(std::set<std::string>& removed);

}  // namespace tavrel::content_system::pcfs_filter
