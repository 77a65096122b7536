#pragma once
// Games that lie on disk brought into the product database without installing them: folder
// scans for game info files, the import of one folder (recognised by its game info or, failing
// that, by its files), made-up store details of such games, and the re-reading of an installed
// game that was patched or got a DLC outside the client.
//
//   OfflineGamesAdder adder(abort, [](const InstalledProduct& product, const MiniManifestContents&) {
//     return announce(product);
//   });
//   auto result = adder.scanDirectory("/Games", userId);       // result.getCount() games added
//   processDlcInstalledCommand(gameId, dlcId);                 // false when nothing could be recorded
//
// Every record of a game takes the product's lock and runs in one product database transaction,
// which a failure rolls back.

#include <cstdint>
#include <functional>
#include <string>

#include "fundamentals/optional.h"
#include "offline_products/offline_product_adding.h"

namespace tavrel::fundamentals {
class AbortSignal;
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

namespace tavrel::website_data_legacy {
class ProductDetails;
}

namespace tavrel::offline_products {

class OfflineGamesAdder {
public:
  class ImportingResult {
  public:
    ImportingResult() = default;
    ImportingResult(bool success, std::uint32_t count) : success_(success), count_(count) {}
    static ImportingResult Success(std::uint32_t count) { return {true, count}; }
    static ImportingResult Failure() { return {}; }
    bool isSuccess() const { return success_; }
    std::uint32_t getCount() const { return count_; }

  private:
    bool success_ = false;
    std::uint32_t count_ = 0;
  };

  // Called after a game was recorded; false makes the add count as failed.
  using ProductAddedCallback =
      std::function<bool(const product_management::InstalledProduct&, const MiniManifestContents&)>;

  OfflineGamesAdder(const fundamentals::AbortSignal& abort, ProductAddedCallback productAdded);

  // Records every game below `folder` that the client does not know; Failure() when aborted.
  ImportingResult scanDirectory(const std::string& folder, std::uint64_t userId);
  // Success(1) when the game in `gameFolder` was recorded, else Failure().
  ImportingResult importGame(const std::string& gameFolder, std::uint64_t userId);
  // Records the game of `gameFolder` with the play tasks of `userId`.
  AddOfflineProductResult addOfflineProduct(const std::string& gameFolder, std::uint64_t userId);

private:
  ImportingResult scanDirectoryRecursive(const std::string& folder, std::uint64_t userId);

  const fundamentals::AbortSignal& abort_;
  ProductAddedCallback productAdded_;
};

// The import of one folder for one expected product. Holds its two references; must not outlive them.
class ProductImportation {
public:
  ProductImportation(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort);

  // The product and state to record for the folder, found by its game info (its build asked of
  // the store when the game info has none) or by its files; NoProductAtPath when neither
  // names the product. Throws `TracedError` when the game info names another product.
  ProductInstalledExternally singleProduct(const std::string& gameFolder, const fundamentals::ProductId& productId,
                                           const fundamentals::language::Language& language, const std::string& title,
                                           MiniManifestContents& contents, sql_fundamentals::DatabaseSession& session,
                                           content_system_base::AdvancedAccessRetrieverInterface& access) const;

private:
  http::AuthenticatedRequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
};

// Store details of a game the store data does not describe: its id and title, a macOS game.
website_data_legacy::ProductDetails synthesiseProductDetailsForOfflineProduct(
    const product_management::InstalledProduct& product, const fundamentals::language::Language& language,
    const MiniManifestContents& contents);

// Re-reads the installed game's game info, forgets its installed files and marks it offline, with
// the DLC added when one is given. False, with nothing changed, when it could not be recorded.
bool processProductExternallyChanged(const fundamentals::ProductId& productId,
                                     const fundamentals::Optional<fundamentals::ProductId>& dlcId);
bool processGamePatchedExternallyCommand(const fundamentals::ProductId& productId);
bool processDlcInstalledCommand(const fundamentals::ProductId& productId, const fundamentals::ProductId& dlcId);

}  // namespace tavrel::offline_products
