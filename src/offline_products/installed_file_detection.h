#pragma once
// Which files of a product's contents lie in a game folder: each present file described with its
// MD5 (from the folder's hash databases when they list it), its size and one whole-file chunk;
// and whether a folder holds a product at all, judged by a few of its listed files.
//
//   auto detected = detectInstalledFiles(gameFolder, supportFolder, globalFolder, listed, abort,
//                                        fundamentals::PauseSignal::nonPauseable_, false);
//   SingleProductImport import(sender, abort);
//   fundamentals::Optional<std::uint64_t> buildId;
//   if (import.verifyLocation(folder, productId, language, buildId, access)) record(*buildId);

#include <cstdint>
#include <string>

#include "fundamentals/optional.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
class ProductId;
namespace language {
class Language;
}
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::content_system_base {
class AdvancedAccessRetrieverInterface;
}

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::offline_products {

// The detected files of `listed`: base, DLC and dependency files present on disk, placed as
// `content_system::pathForInstalledFile` places them. With `ignoreHashDbs` every MD5 is computed.
// Empty contents when aborted. Throws `TracedError` for file-system failures and unknown file
// kinds, `content_system::ProductContentsConsistencyError` when a path is detected twice.
content_system::ProductContents detectInstalledFiles(const std::string& gameFolder, const std::string& supportFolder,
                                                     const std::string& globalFolder,
                                                     const content_system::ProductContents& listed,
                                                     const fundamentals::AbortSignal& abort,
                                                     const fundamentals::PauseSignal& pause, bool ignoreHashDbs);

// Recognises a product in a folder by its files when the folder carries no game info. Holds its
// two references; must not outlive them.
class SingleProductImport {
public:
  SingleProductImport(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort);

  // True when 5 files of the product's current listing lie in `location`; `buildId` then takes
  // the listing's build id and is untouched otherwise. Gives up with `TracedError` after 60 s.
  bool verifyLocation(const std::string& location, const fundamentals::ProductId& productId,
                      const fundamentals::language::Language& language, fundamentals::Optional<std::uint64_t>& buildId,
                      content_system_base::AdvancedAccessRetrieverInterface& access);

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
};

}  // namespace tavrel::offline_products
