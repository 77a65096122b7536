#pragma once
// What one install, update or repair must download: the target build's files trimmed to the
// requested DLCs, later groups overriding earlier ones, without what is installed unchanged, on
// updates without files only moved to another path, with diff patches where offered, and
// without small-files containers nothing refers to any more.
//
//   auto download = internals::requiredDownload(installed, useDiffPatches, BuildSelectionStrategy::Update,
//                                               productId, language, requestedDlcs, target, abort, pause, sender);
//
// Aborting gives empty contents; a target without game or DLC files throws `NotSupported`.

#include <set>

#include "content_system/product_contents.h"
#include "fundamentals/language.h"

namespace tavrel::fundamentals {
class PauseSignal;
}

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system::internals {

ProductContents requiredDownload(const ProductContents& installed, bool useDiffPatches, BuildSelectionStrategy strategy,
                                 const fundamentals::ProductId& productId,
                                 const fundamentals::language::Language& language,
                                 const std::set<fundamentals::ProductId>& requestedDlcs, ProductContents& target,
                                 const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
                                 http::AuthenticatedRequestSender& sender);

namespace product_retrieval_filters {

// Drops unrequested DLCs, then overridden files.
void retrievalFilter(ProductContents& contents, const std::set<fundamentals::ProductId>& requestedDlcs,
                     const fundamentals::AbortSignal& abort);
// Updates only: drops base and DLC files whose MD5 some installed file has (moved files).
void relocatedFilter(BuildSelectionStrategy strategy, const ProductContents& installed, ProductContents& contents,
                     const fundamentals::AbortSignal& abort);
// Drops small-files containers of base and DLC groups that no file refers to.
void unreferencedSfcFilter(ProductContents& contents, const fundamentals::AbortSignal& abort);

}  // namespace product_retrieval_filters
}  // namespace tavrel::content_system::internals
