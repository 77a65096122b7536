#include "content_system/required_download.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "content_system/content_file_filters.h"
#include "content_system/diff_patches.h"
#include "content_system_base/content_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "http/request_sender.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace product_retrieval_filters {

void retrievalFilter(ProductContents& contents, const std::set<fundamentals::ProductId>& requestedDlcs,
                     const fundamentals::AbortSignal& abort) {
  pcfs_filter::unrequestedDlcsRemover(contents, requestedDlcs, abort);
  if (!abort) contents.removeOverriddenFiles(abort);
}

void relocatedFilter(BuildSelectionStrategy strategy, const ProductContents& installed, ProductContents& contents,
                     const fundamentals::AbortSignal& abort) {
  if (strategy != BuildSelectionStrategy::Update) return;
  std::set<std::string> relocated;
  applyToContents(AppliesTo::BaseAndDlcs, abort, contents, [&](const auto& abort, const auto& productId, auto& files) {
    pcfs_filter::matchingHashRemover(abort, productId, files, installed, relocated);
  });
  if (abort) return;
  Logger::Info("Removed {} relocated files from the retrieval list.", relocated.size());
  for (const auto& path : relocated) Logger::Debug("Relocated retrieval file: '{}'.", path);
}

void unreferencedSfcFilter(ProductContents& contents, const fundamentals::AbortSignal& abort) {
  std::set<std::string> unreferenced;
  applyToContents(AppliesTo::BaseAndDlcs, abort, contents, [&](const auto& abort, const auto& productId, auto& files) {
    pcfs_filter::unreferencedSfcRemover(abort, productId, files, unreferenced);
  });
  if (abort) return;
  Logger::Info("Removed {} unreferenced SFCs from the download list.", unreferenced.size());
  if (!unreferenced.empty()) Logger::Debug("Unreferenced download SFCs: '{}'", fmt::join(unreferenced, "', '"));
}

}  // namespace product_retrieval_filters

ProductContents requiredDownload(const ProductContents& installed, bool useDiffPatches, BuildSelectionStrategy strategy,
                                 const fundamentals::ProductId& productId,
                                 const fundamentals::language::Language& language,
                                 const std::set<fundamentals::ProductId>& requestedDlcs, ProductContents& target,
                                 const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                                 http::AuthenticatedRequestSender& sender) {
  const auto emptyContents = [&] {
    return ProductContents(target.productId(), target.buildId(), target.generation(), target.language());
  };
  product_retrieval_filters::retrievalFilter(target, requestedDlcs, abort);
  if (abort) return emptyContents();
  if (target.gameFilesCount() == 0) {
    throw content_system_base::NotSupported(
        "There are no depots available for the current Operating System/bitness/language.");
  }
  auto download = target.clone();
  applyToContents(AppliesTo::All, abort, download, [&](const auto& abort, const auto& productId, auto& files) {
    pcfs_filter::matchingFilesRemover(abort, productId, files, installed);
  });
  if (!abort) product_retrieval_filters::relocatedFilter(strategy, installed, download, abort);
  if (!abort && useDiffPatches) {
    const DiffPatchInformationRetrieval retrieval(sender, abort, pause);
    const auto patches = retrieval.fetch(productId, language, installed.buildId(), target.buildId(),
                                         fundamentals::nullopt, fundamentals::nullopt);
    if (!abort) mergeDiffPatchIntoProductContents(patches, installed, download);
  }
  if (!abort) product_retrieval_filters::unreferencedSfcFilter(download, abort);
  if (abort) return emptyContents();
  return download;
}

}  // namespace tavrel::content_system::internals
