#include "offline_products/offline_games.h"

#include <chrono>
#include <filesystem>

#include <Poco/JSON/Object.h>

#include "content_system/available_product_languages.h"
#include "content_system/installed_files.h"
#include "content_system/product_retrieval.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "offline_products/installed_file_detection.h"
#include "offline_products/launch_action.h"
#include "offline_products/mini_manifest.h"
#include "product_management/installed_products.h"
#include "product_management/product_errors.h"
#include "product_management/product_lock.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "website_data_legacy/product_details.h"

namespace tavrel::offline_products {

using fundamentals::Optional;
using fundamentals::ProductId;
using product_management::InstalledProduct;
using product_modification::ProductInstallationState;
using product_modification::ProductOperationState;
using product_modification::ProductState;
using service_library::Logger;

namespace {

// Game info files lie in "Contents/Resources" below the game folder.
std::filesystem::path gameFolderOf(const file_system::Path& gameInfoFile) {
  return std::filesystem::path(gameInfoFile.string()).parent_path().parent_path().parent_path();
}

bool sameFolder(const std::filesystem::path& first, const std::filesystem::path& second) {
  std::error_code error;
  if (std::filesystem::equivalent(first, second, error)) return true;
  return first.lexically_normal() == second.lexically_normal();
}

// Records the game in one transaction; what `createOfflineProduct` made of it is kept in `product`.
void recordOfflineProduct(const MiniManifestContents& contents, std::uint64_t userId,
                          Optional<InstalledProduct>& product) {
  const auto& productId = contents.productId;
  const auto state = createOfflineProductState(contents);
  const auto lock = product_management::ProductLocker::Instance().lock(productId, "addOfflineProduct");
  product_storage::tavrel_db::TavrelDb db("addOfflineProduct " + productId.str());
  // Held for every record, so that a failure rolls all of them back.
  const sql_fundamentals::DatabaseSessionLockGuard writeLock("addOfflineProduct", db.session());
  auto& session = db.session();
  session << sql_fundamentals::ProductFamily(sql_fundamentals::Product(productId, contents.name, fundamentals::nullopt),
                                             contents.dlcs);
  session << state;
  product = createOfflineProduct(contents, session);
  const auto languages =
      internals::gameLanguages(productId, product->productBuild.buildId, contents.language, product->productBuild.dlcs);
  languages.store(session);
  session << covertMiniManifestToUserPlayTasks(contents, userId);
  product_management::InstalledProducts::Instance().store(*product, lock, session);
}

}  // namespace

OfflineGamesAdder::OfflineGamesAdder(const fundamentals::AbortSignal& abort, ProductAddedCallback productAdded)
    : abort_(abort), productAdded_(std::move(productAdded)) {}

OfflineGamesAdder::ImportingResult OfflineGamesAdder::scanDirectory(const std::string& folder, std::uint64_t userId) {
  Logger::Info("OfflineGameAdder starting scan of directory '{}'.", folder);
  const auto result = scanDirectoryRecursive(folder, userId);
  Logger::Info("OfflineGameAdder finished scan of directory '{}' with {} - found {} games", folder,
               result.isSuccess() ? "success" : "failure", result.getCount());
  return result;
}

OfflineGamesAdder::ImportingResult OfflineGamesAdder::scanDirectoryRecursive(const std::string& folder,
                                                                             std::uint64_t userId) {
  const auto found =
      file_system::findFiles(file_system::Path(folder), std::vector<std::string>{".zarngame-*.info", "zarngame-*.info"},
                             file_system::FindFilesPolicy::ShallowestMatches, 0);
  std::uint32_t count = 0;
  std::filesystem::path previous = std::filesystem::current_path();
  for (const auto& file : found) {
    if (abort_) return ImportingResult::Failure();
    const auto gameFolder = gameFolderOf(file);
    // The game's and its DLCs' game info files lead to one add.
    if (sameFolder(gameFolder, previous)) continue;
    if (addOfflineProduct(std::filesystem::absolute(gameFolder).lexically_normal().string(), userId) ==
        AddOfflineProductResult::OK) {
      ++count;
    }
    previous = gameFolder;
  }
  return ImportingResult::Success(count);
}

OfflineGamesAdder::ImportingResult OfflineGamesAdder::importGame(const std::string& gameFolder, std::uint64_t userId) {
  return addOfflineProduct(gameFolder, userId) == AddOfflineProductResult::OK ? ImportingResult::Success(1)
                                                                              : ImportingResult::Failure();
}

AddOfflineProductResult OfflineGamesAdder::addOfflineProduct(const std::string& gameFolder, std::uint64_t userId) {
  MiniManifestContents contents;
  try {
    contents = MiniManifestLoader(fundamentals::nullopt, gameFolder).loadMiniManifests();
  } catch (const NoMiniManifestFoundError&) {
    Logger::Debug("No valid mini-manifest for path '{}'.", gameFolder);
    return AddOfflineProductResult::NoProductAtPath;
  } catch (const MiniManifestLoadingError& error) {
    Logger::Warning("OfflineGamesAdder detected invalid mini-manifest at '{}'. Skipping location. Error: {}",
                    gameFolder, error.message());
    return AddOfflineProductResult::NoProductAtPath;
  }
  const auto& productId = contents.productId;
  Logger::Info("Offline game {} found in '{}', adding to the database.", productId, gameFolder);
  if (product_management::InstalledProducts::Instance().hasProduct(productId)) {
    Logger::Info("Product {} present in the database.", productId);
    return AddOfflineProductResult::ProductAlreadyAdded;
  }
  Logger::Info("Product {} is not present in the database.", productId);

  Optional<InstalledProduct> product;
  try {
    recordOfflineProduct(contents, userId, product);
  } catch (const std::exception& error) {
    Logger::Error("Failed adding offline product '{}': {}", productId, error.what());
    return AddOfflineProductResult::UnknownError;
  }
  if (!productAdded_(*product, contents)) {
    Logger::Warning("Error during adding offline game {} to the database.", productId);
    return AddOfflineProductResult::UnknownError;
  }
  return AddOfflineProductResult::OK;
}

ProductImportation::ProductImportation(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abort)
    : sender_(sender), abort_(abort) {}

ProductInstalledExternally ProductImportation::singleProduct(
    const std::string& gameFolder, const ProductId& productId, const fundamentals::language::Language& language,
    const std::string& title, MiniManifestContents& contents, sql_fundamentals::DatabaseSession& session,
    content_system_base::AdvancedAccessRetrieverInterface& access) const {
  Logger::Info("Importing single game {} into directory {}; attempting to find mini-manifest", productId, gameFolder);
  const auto check = checkIfCanAddProductInstalledExternally(productId, gameFolder, contents, session);
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  if (check.status() == AddOfflineProductResult::OK) {
    const auto& found = check.newProduct();
    if (found.productId() != productId) {
      throw error_handling::TracedError("Product found at " + gameFolder + " is " + found.productId().str() +
                                        ", but we expected " + productId.str() + ".");
    }
    if (contents.buildId) return check;
    contents.buildId = content_system::ProductRetrieval(abort_, fundamentals::PauseSignal::nonPauseable_, sender_)
                           .fetchBuildIdForScanAndImport(productId, fundamentals::nullopt, fundamentals::nullopt,
                                                         fundamentals::nullopt, access);
    auto build = found.productBuild;
    build.buildId = contents.buildId;
    InstalledProduct rebuilt(std::move(build), found.generation(), found.installPath(), found.settings,
                             found.configuration, now);
    return {check.status(), std::move(rebuilt), check.productState().value()};
  }

  Logger::Info("Importing single game {} into directory {}; attempting to find minimum file count.", productId,
               gameFolder);
  Optional<std::uint64_t> buildId;
  if (!SingleProductImport(sender_, abort_).verifyLocation(gameFolder, productId, language, buildId, access)) {
    return {AddOfflineProductResult::NoProductAtPath, InstalledProduct(productId)};
  }
  contents.productId = productId;
  contents.language = language;
  contents.name = title;
  contents.buildId = buildId;
  const ProductState state(productId, ProductInstallationState::updatingUnplayable,
                           ProductOperationState::offlineGameProcessing);
  session << sql_fundamentals::Product(productId, title, fundamentals::nullopt);
  session << state;
  internals::gameLanguages(productId, buildId, language, {}).store(session);
  auto settings =
      product_management::ProductSettings::storedSettingsOrDefault(fundamentals::GameReleaseKey(productId), session);
  product_management::ProductConfiguration configuration(productId);
  if (sql_fundamentals::hasEntry(session, configuration)) session >> configuration;
  product_management::ProductBuildIdentification build(productId, buildId, {}, language, fundamentals::nullopt,
                                                       fundamentals::nullopt);
  InstalledProduct product(std::move(build), InstalledProduct::latestGeneration, gameFolder, std::move(settings),
                           std::move(configuration), now);
  return {AddOfflineProductResult::OK, std::move(product), state};
}

website_data_legacy::ProductDetails synthesiseProductDetailsForOfflineProduct(
    const InstalledProduct& product, const fundamentals::language::Language& language,
    const MiniManifestContents& contents) {
  Logger::Info("Creating offline Product Details for {}", product.productId());
  Poco::JSON::Object document;
  document.set("id", product.productId().str());
  Poco::JSON::Object::Ptr compatibility = new Poco::JSON::Object;
  compatibility->set("windows", false);
  compatibility->set("osx", true);
  compatibility->set("gnu-linux", false);
  document.set("content_system_compatibility", compatibility);
  document.set("downloads", Poco::JSON::Object::Ptr(new Poco::JSON::Object));
  document.set("title", contents.name);
  document.set("links", Poco::JSON::Object::Ptr(new Poco::JSON::Object));
  document.set("images", Poco::JSON::Object::Ptr(new Poco::JSON::Object));
  document.set("game_type", "game");
  return website_data_legacy::ProductDetails(document, language, website_data_legacy::ProductDetails::now());
}

bool processProductExternallyChanged(const ProductId& productId, const Optional<ProductId>& dlcId) {
  try {
    const auto lock = product_management::ProductLocker::Instance().lock(productId, "processProductExternallyChanged");
    auto product = product_management::InstalledProducts::Instance().product(productId);
    ProductState state(productId);
    {
      product_storage::tavrel_db::TavrelDb db(
          "tavrel::offline_products::processProductExternallyChanged retrieve state");
      db.session() >> state;
    }
    const MiniManifestContents contents(product.installPath(), productId, true);
    if (dlcId && !contents.dlcs.contains(*dlcId)) {
      throw MiniManifestLoadingError("No valid mini-manifest for DLC " + dlcId->str() + ".");
    }
    Logger::Info("Setting product '{}' to Offline, optionally adding DLC, and forgetting all installed files.",
                 productId);
    // One transaction: the installed files are forgotten only together with the new state.
    product_storage::tavrel_db::TavrelDb db("processProductExternallyChanged store state");
    const sql_fundamentals::DatabaseSessionLockGuard writeLock("processProductExternallyChanged", db.session());
    auto& session = db.session();
    content_system::deleteProductContents(productId, session);
    state.setInstallationState(ProductInstallationState::offline);
    state.setOperationState(ProductOperationState::nothing);
    if (product.productBuild.buildId != contents.buildId || product.productBuild.language != contents.language) {
      internals::gameLanguages(productId, contents.buildId, contents.language, {}).store(session);
      product.productBuild.buildId = contents.buildId;
      product.productBuild.language = contents.language;
    }
    product.settings.selectedBuildId = fundamentals::nullopt;
    if (dlcId) product.productBuild.dlcs.insert(*dlcId);
    session << state;
    // Last, so the registry changes only once every record is written.
    product_management::InstalledProducts::Instance().store(product, lock, session);
  } catch (const product_management::ProductNotFoundError&) {
    Logger::Error("Product {} not found.", productId);
    return false;
  } catch (const product_management::ProductLockError& error) {
    Logger::Error("Unable to lock product {}. {}", productId, error.message());
    return false;
  } catch (const MiniManifestLoadingError& error) {
    Logger::Error("Mini-manifest parsing error {}. {}", productId, error.message());
    return false;
  } catch (const std::exception& error) {
    Logger::Error("Failed to update DB for externally patched product {}. {}", productId, error.what());
    return false;
  }
  return true;
}

bool processGamePatchedExternallyCommand(const ProductId& productId) {
  Logger::Info("Processing command gamePatchedExternally, product ID '{}'.", productId);
  return processProductExternallyChanged(productId, fundamentals::nullopt);
}

bool processDlcInstalledCommand(const ProductId& productId, const ProductId& dlcId) {
  Logger::Info("Processing command=installedDLC, product ID '{}', DLC ID '{}'.", productId, dlcId);
  return processProductExternallyChanged(productId, dlcId);
}

}  // namespace tavrel::offline_products
