#pragma once
// Recording a game that lies in a folder the client did not install it to: the folder's game
// info classifies the product as new, known at this folder or known elsewhere, and the product
// database records make the client treat it as its own game (or as one to install).
//
//   MiniManifestContents contents;
//   switch (addProductInstalledExternally(productId, folder, contents, session)) {
//     case AddOfflineProductResult::OK: ...                  // recorded as installed
//     case AddOfflineProductResult::OverwriteOldProduct: ... // the known record moved here
//   }
//   addProductToInstall(contents, branch, password, session);  // installs the latest build later
//
// Every store takes the product's lock and runs in a product database transaction of its own;
// a store that fails leaves nothing of its records behind.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "product_management/installed_product.h"
#include "product_modification/product_state.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::content_system {
class AvailableProductLanguages;
}

namespace tavrel::offline_products {

class MiniManifestContents;

enum class AddOfflineProductResult : std::int32_t {
  OK = 0,
  NoProductAtPath = 1,
  ProductAlreadyAdded = 2,
  OverwriteOldProduct = 3,
  UnknownError = 4,
};

// Throws `std::logic_error` "unknown AddOfflineProductResult" for a number without a name.
std::string AddOfflineProductResultToString(AddOfflineProductResult result);
std::ostream& operator<<(std::ostream& stream, AddOfflineProductResult result);

// What a check found: the outcome, the product as it would be recorded and its state (none when
// the folder holds no usable game info).
class ProductInstalledExternally {
public:
  ProductInstalledExternally(AddOfflineProductResult status, product_management::InstalledProduct newProduct,
                             const product_modification::ProductState& productState);
  ProductInstalledExternally(AddOfflineProductResult status, product_management::InstalledProduct newProduct);

  const AddOfflineProductResult& status() const { return status_; }
  const product_management::InstalledProduct& newProduct() const { return newProduct_; }
  const fundamentals::Optional<product_modification::ProductState>& productState() const { return productState_; }

private:
  AddOfflineProductResult status_;
  product_management::InstalledProduct newProduct_;
  fundamentals::Optional<product_modification::ProductState> productState_;
};

// Installation state offlineUnplayable, operation state nothing.
product_modification::ProductState createOfflineProductState(const MiniManifestContents& contents);
// The installed product the game info describes, with its build id, the release's stored settings
// and the product's stored configuration, installed now.
product_management::InstalledProduct createOfflineProduct(const MiniManifestContents& contents,
                                                          sql_fundamentals::DatabaseSession& session);
product_management::InstalledProduct createOfflineProduct(const MiniManifestContents& contents,
                                                          product_modification::ProductOperationState operation,
                                                          product_modification::ProductInstallationState installation,
                                                          const fundamentals::Optional<std::uint64_t>& buildId,
                                                          sql_fundamentals::DatabaseSession& session);

// Reads the folder's game info into `contents` (the cached copy when there is one) and
// classifies the product; writes nothing.
ProductInstalledExternally checkIfCanAddProductInstalledExternally(const fundamentals::ProductId& productId,
                                                                   const std::string& gameFolder,
                                                                   MiniManifestContents& contents,
                                                                   sql_fundamentals::DatabaseSession& session);
// The check, then a new product is recorded as installed and a known one moved to this folder.
// UnknownError when the records could not be written.
AddOfflineProductResult addProductInstalledExternally(const fundamentals::ProductId& productId,
                                                      const std::string& gameFolder, MiniManifestContents& contents,
                                                      sql_fundamentals::DatabaseSession& session);
// A product unknown to the client is set up to be installed (its build or, without one, the
// latest) on the branch given, with its settings, records, languages and state; a known one is
// left as it is.
AddOfflineProductResult addProductToInstall(const MiniManifestContents& contents,
                                            const fundamentals::Optional<std::string>& branch,
                                            const fundamentals::Optional<std::string>& branchPassword,
                                            sql_fundamentals::DatabaseSession& session);

namespace internals {

enum class StoreProductActions : std::uint32_t {
  None = 0,
  AllowOverwrite = 1,
  // Record as installed (play tasks and installed product); else set up for installation.
  RecordAsInstalled = 2,
  All = 3,
};

// The languages of a game and its DLCs under one build: `language` for each of them.
content_system::AvailableProductLanguages gameLanguages(const fundamentals::ProductId& productId,
                                                        const fundamentals::Optional<std::uint64_t>& buildId,
                                                        const fundamentals::language::Language& language,
                                                        const std::set<fundamentals::ProductId>& dlcs);

ProductInstalledExternally checkIfProductKnown(const fundamentals::ProductId& productId, const std::string& gameFolder,
                                               const product_management::InstalledProduct& newProduct,
                                               const product_modification::ProductState& productState);
// False when writing failed; then nothing of it stays written. `settings` are stored with a new
// product.
bool storeProduct(const ProductInstalledExternally& check, const fundamentals::ProductId& productId,
                  const MiniManifestContents& contents, StoreProductActions actions,
                  const fundamentals::Optional<product_management::ProductSettings>& settings = fundamentals::nullopt);

}  // namespace internals

}  // namespace tavrel::offline_products

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::offline_products::AddOfflineProductResult> {
  static std::string toValueName(const tavrel::offline_products::AddOfflineProductResult& value);
};
