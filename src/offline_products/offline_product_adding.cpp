#include "offline_products/offline_product_adding.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "content_system/available_product_languages.h"
#include "fundamentals/game_release_key.h"
#include "offline_products/launch_action.h"
#include "offline_products/mini_manifest.h"
#include "product_management/installed_products.h"
#include "product_management/product_build_identification.h"
#include "product_management/product_configuration.h"
#include "product_management/product_lock.h"
#include "product_management/product_settings.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "sql_fundamentals/user_play_tasks.h"

namespace tavrel::offline_products {

using fundamentals::Optional;
using fundamentals::ProductId;
using product_management::InstalledProduct;
using product_modification::ProductInstallationState;
using product_modification::ProductOperationState;
using product_modification::ProductState;
using service_library::Logger;

namespace {

constexpr std::array<std::string_view, 5> addOfflineProductResultNames{"OK", "NoProductAtPath", "ProductAlreadyAdded",
                                                                       "OverwriteOldProduct", "UnknownError"};

bool hasAction(internals::StoreProductActions actions, internals::StoreProductActions action) {
  return (static_cast<std::uint32_t>(actions) & static_cast<std::uint32_t>(action)) != 0;
}

// Every "\" becomes the platform's separator; nothing else changes.
std::string withPlatformSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

content_system::AvailableProductLanguages languagesOf(const InstalledProduct& product,
                                                      const Optional<std::uint64_t>& buildId) {
  return internals::gameLanguages(product.productId(), buildId, product.productBuild.language,
                                  product.productBuild.dlcs);
}

void storeNewProductRecords(const ProductInstalledExternally& check, const MiniManifestContents& contents,
                            internals::StoreProductActions actions,
                            const Optional<product_management::ProductSettings>& settings,
                            const product_management::ProductLock& lock, sql_fundamentals::DatabaseSession& session) {
  InstalledProduct product = check.newProduct();
  const auto& productId = product.productId();
  if (settings) session << *settings;
  session << sql_fundamentals::Product(productId, contents.name, fundamentals::nullopt);
  for (const auto& dlc : product.productBuild.dlcs) {
    session << sql_fundamentals::Product(dlc, contents.dlcs.at(dlc), productId);
  }
  languagesOf(product, product.productBuild.buildId).store(session);
  session << check.productState().value();
  if (hasAction(actions, internals::StoreProductActions::RecordAsInstalled)) {
    session << covertMiniManifestToUserPlayTasks(contents);
    product_management::InstalledProducts::Instance().store(product, lock, session);
    return;
  }
  auto build = product.productBuild;
  if (!build.buildId) {
    Logger::Info("The product '{}' is set-up to be installed to the latest game version.", productId);
    content_system::AvailableProductLanguages(productId, fundamentals::nullopt).remove(session);
    build.buildId = 0;
    languagesOf(product, build.buildId).store(session);
  }
  session << product_management::ProductModificationTarget(build, product.installPath());
}

void storeOverwrite(const ProductInstalledExternally& check, const MiniManifestContents& contents,
                    const product_management::ProductLock& lock, sql_fundamentals::DatabaseSession& session) {
  const auto& newProduct = check.newProduct();
  session << covertMiniManifestToUserPlayTasks(contents);
  // The record names its language by the languages of its build, which the folder's build may
  // not have yet.
  languagesOf(newProduct, newProduct.productBuild.buildId).store(session);
  auto known = product_management::InstalledProducts::Instance().product(newProduct.productId());
  known.overwrittenByExternalInstallation(newProduct);
  product_management::InstalledProducts::Instance().store(known, lock, session);
}

}  // namespace

std::string AddOfflineProductResultToString(AddOfflineProductResult result) {
  const auto number = static_cast<std::int32_t>(result);
  if (number < 0 || number >= static_cast<std::int32_t>(addOfflineProductResultNames.size())) {
    throw std::logic_error("unknown AddOfflineProductResult");
  }
  return std::string(addOfflineProductResultNames[static_cast<std::size_t>(number)]);
}

std::ostream& operator<<(std::ostream& stream, AddOfflineProductResult result) {
  return stream << fundamentals::enum_traits::formatName(result);
}

ProductInstalledExternally::ProductInstalledExternally(AddOfflineProductResult status, InstalledProduct newProduct,
                                                       const ProductState& productState)
    : status_(status), newProduct_(std::move(newProduct)), productState_(productState) {}

ProductInstalledExternally::ProductInstalledExternally(AddOfflineProductResult status, InstalledProduct newProduct)
    : status_(status), newProduct_(std::move(newProduct)) {}

ProductState createOfflineProductState(const MiniManifestContents& contents) {
  return ProductState(contents.productId, ProductInstallationState::offlineUnplayable, ProductOperationState::nothing);
}

InstalledProduct createOfflineProduct(const MiniManifestContents& contents,
                                      sql_fundamentals::DatabaseSession& session) {
  return createOfflineProduct(contents, ProductOperationState::nothing, ProductInstallationState::offlineUnplayable,
                              contents.buildId, session);
}

InstalledProduct createOfflineProduct(const MiniManifestContents& contents, ProductOperationState operation,
                                      ProductInstallationState installation, const Optional<std::uint64_t>& buildId,
                                      sql_fundamentals::DatabaseSession& session) {
  Logger::Info("Creating offline product {}, operation state '{}', installation state '{}', under build ID {}.",
               contents.productId, operation, installation, buildId ? std::to_string(*buildId) : "<NULL>");
  auto settings = product_management::ProductSettings::storedSettingsOrDefault(
      fundamentals::GameReleaseKey(contents.productId), session);
  product_management::ProductConfiguration configuration(contents.productId);
  if (sql_fundamentals::hasEntry(session, configuration)) session >> configuration;
  std::set<ProductId> dlcs;
  for (const auto& [dlc, title] : contents.dlcs) dlcs.insert(dlc);
  product_management::ProductBuildIdentification build(contents.productId, buildId, std::move(dlcs), contents.language,
                                                       settings.selectedBranch, fundamentals::nullopt);
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  return InstalledProduct(std::move(build), InstalledProduct::latestGeneration, contents.installationPath,
                          std::move(settings), std::move(configuration), now);
}

content_system::AvailableProductLanguages internals::gameLanguages(const ProductId& productId,
                                                                   const Optional<std::uint64_t>& buildId,
                                                                   const fundamentals::language::Language& language,
                                                                   const std::set<ProductId>& dlcs) {
  content_system::AvailableProductLanguages::Languages languages{{productId, {language}}};
  for (const auto& dlc : dlcs) languages[dlc] = {language};
  return content_system::AvailableProductLanguages(productId, buildId, std::move(languages));
}

ProductInstalledExternally internals::checkIfProductKnown(const ProductId& productId, const std::string& gameFolder,
                                                          const InstalledProduct& newProduct,
                                                          const ProductState& productState) {
  const auto known = product_management::InstalledProducts::Instance().tryProduct(productId);
  if (!known) {
    Logger::Info("Product {} not found and can be added.", productId);
    return {AddOfflineProductResult::OK, newProduct, productState};
  }
  if (withPlatformSeparators(gameFolder) == withPlatformSeparators(known->installPath())) {
    Logger::Info("ProductId {} already added (path {}, same as path already known to client).", productId, gameFolder);
    return {AddOfflineProductResult::ProductAlreadyAdded, newProduct, productState};
  }
  Logger::Info("Product {} is already added, but paths are different. New path: {}, old path: {}.", productId,
               gameFolder, known->installPath());
  return {AddOfflineProductResult::OverwriteOldProduct, newProduct, productState};
}

ProductInstalledExternally checkIfCanAddProductInstalledExternally(const ProductId& productId,
                                                                   const std::string& gameFolder,
                                                                   MiniManifestContents& contents,
                                                                   sql_fundamentals::DatabaseSession& session) {
  Logger::Info("Checking if the product {} can be installed externally.", productId);
  try {
    contents = MiniManifestContents(gameFolder, productId, false);
  } catch (const NoMiniManifestFoundError&) {
    Logger::Warning("Failed to create new Product from game at '{}' due to missing mini-manifest.", gameFolder);
    return {AddOfflineProductResult::NoProductAtPath, InstalledProduct(productId)};
  } catch (const MiniManifestLoadingError& error) {
    Logger::Warning("Failed to create new Product from game at '{}' due to mini-manifest error. {}", gameFolder,
                    error.message());
    return {AddOfflineProductResult::NoProductAtPath, InstalledProduct(productId)};
  }
  const auto newProduct = createOfflineProduct(contents, session);
  return internals::checkIfProductKnown(productId, gameFolder, newProduct, createOfflineProductState(contents));
}

bool internals::storeProduct(const ProductInstalledExternally& check, const ProductId& productId,
                             const MiniManifestContents& contents, StoreProductActions actions,
                             const Optional<product_management::ProductSettings>& settings) {
  const bool allowOverwrite = hasAction(actions, StoreProductActions::AllowOverwrite);
  const bool storeNew = check.status() == AddOfflineProductResult::OK;
  const bool overwrite = check.status() == AddOfflineProductResult::OverwriteOldProduct && allowOverwrite;
  if (!storeNew && !overwrite) {
    Logger::Info("Product {} will not be stored. Check result: {}, allowOverwrite: {}.", productId, check.status(),
                 allowOverwrite ? "true" : "false");
    return true;
  }
  if (storeNew) {
    Logger::Info("Storing product {} while adding from external source.", productId);
  } else {
    Logger::Info("Overwriting product {} while adding from external source.", productId);
  }
  try {
    // Declared before the transaction, so the transaction ends (committed, or rolled back when an
    // error leaves) before the lock is released.
    const auto lock = product_management::ProductLocker::Instance().lock(
        productId, storeNew ? "ExternalInstallationHandleResult" : "ExternalInstallationHandleResult overwrite");
    product_storage::tavrel_db::TavrelDb db(storeNew ? "Offline product new product."
                                                     : "Offline product, overwrite old product.");
    // Held for every record, so that they are committed together or rolled back together.
    const sql_fundamentals::DatabaseSessionLockGuard writeLock("storeProduct", db.session());
    if (storeNew) {
      storeNewProductRecords(check, contents, actions, settings, lock, db.session());
    } else {
      storeOverwrite(check, contents, lock, db.session());
    }
  } catch (const std::exception& error) {
    Logger::Error("Failed to serialize product {} while adding from external source. {}", productId, error.what());
    return false;
  }
  return true;
}

AddOfflineProductResult addProductInstalledExternally(const ProductId& productId, const std::string& gameFolder,
                                                      MiniManifestContents& contents,
                                                      sql_fundamentals::DatabaseSession& session) {
  const auto check = checkIfCanAddProductInstalledExternally(productId, gameFolder, contents, session);
  if (!internals::storeProduct(check, productId, contents, internals::StoreProductActions::All)) {
    return AddOfflineProductResult::UnknownError;
  }
  return check.status();
}

AddOfflineProductResult addProductToInstall(const MiniManifestContents& contents, const Optional<std::string>& branch,
                                            const Optional<std::string>& branchPassword,
                                            sql_fundamentals::DatabaseSession& session) {
  Logger::Info("Trying to add product {} to be installed", contents.productId);
  auto settings = product_management::ProductSettings::storedSettingsOrDefault(
      fundamentals::GameReleaseKey(contents.productId), session);
  settings.selectedBranch = branch && !branch->empty() ? branch : fundamentals::nullopt;
  settings.branchPassword = branchPassword && !branchPassword->empty() ? branchPassword : fundamentals::nullopt;
  auto newProduct = createOfflineProduct(contents, ProductOperationState::installPending,
                                         ProductInstallationState::requestInstall, fundamentals::nullopt, session);
  newProduct.settings = settings;
  newProduct.productBuild.branch = settings.selectedBranch;
  const ProductState state(contents.productId, ProductInstallationState::requestInstall,
                           ProductOperationState::installPending);
  // Settings, records and state are written by the store, only for a product the client does not
  // know: writing them first would change a known product's state even when nothing is stored.
  const auto check = internals::checkIfProductKnown(contents.productId, contents.installationPath, newProduct, state);
  if (!internals::storeProduct(check, contents.productId, contents, internals::StoreProductActions::None, settings)) {
    return AddOfflineProductResult::UnknownError;
  }
  return check.status();
}

}  // namespace tavrel::offline_products

std::string
tavrel::fundamentals::enum_traits::EnumTraits<tavrel::offline_products::AddOfflineProductResult>::toValueName(
    const tavrel::offline_products::AddOfflineProductResult& value) {
  return nameInSequence("AddOfflineProductResult", tavrel::offline_products::addOfflineProductResultNames, value);
}
