#include "user_library/game_settings_controller.h"

#include <mutex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "external_platforms/external_game_actions.h"
#include "fundamentals/supported_platform.h"
#include "preferences/preferences.h"
#include "product_management/dlc_selection.h"
#include "product_management/installed_products.h"
#include "product_management/product_lock.h"
#include "product_modification/product_state.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/job_state_monitor.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "user_library/delayed_auto_update.h"
#include "user_library/page_game_actions.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using fundamentals::ProductId;
using product_management::InstalledProduct;
using product_management::InstalledProducts;
using product_management::ProductBuildIdentification;
using product_management::ProductSettings;
using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;

namespace {

using BuildResult = fundamentals::Optional<ProductBuildIdentification>;

std::string settingsOperationName(const GameReleaseKey& key) { return "Apply Game Settings to " + key.str(); }
std::string settingsTransactionName(const GameReleaseKey& key) { return "GameSettingsController -- " + key.str(); }

// Only a release of the store's own platform can be installed, whatever its id.
fundamentals::Optional<InstalledProduct> installedStoreProduct(const GameReleaseKey& key) {
  if (key.platform() != fundamentals::known_platform::Zarn) return fundamentals::nullopt;
  return InstalledProducts::Instance().tryProduct(ProductId(key));
}

bool isProductBeingModified(const ProductId& productId, DatabaseSession& session) {
  product_modification::ProductState state(productId);
  if (sql_fundamentals::hasEntry(session, state)) session >> state;
  return product_modification::isBeingModified(state.operationState()) ||
         scheduling::JobStateMonitor::Instance().scheduledJobChangesProduct(productId);
}

std::string joinedIds(const std::set<ProductId>& ids) {
  std::vector<std::string> texts;
  for (const auto& id : ids) texts.push_back(id.str());
  return fmt::format("{}", fmt::join(texts, "', '"));
}

void storeDlcChoices(const GameReleaseKey& key, const InstalledProduct& installed, const std::set<ProductId>& selected,
                     DatabaseSession& session) {
  Logger::Info("User selected {} DLCs of '{}': '{}'. They will be unmarked as manually uninstalled.", selected.size(),
               key.str(), joinedIds(selected));
  const fundamentals::ZarnGameReleaseKey base(key);
  auto deselected = installed.productBuild.dlcs;
  for (const auto& dlc : selected) {
    deselected.erase(dlc);
    sql_fundamentals::deleteEntry(session, product_management::ManuallyUninstalledDlc(base, GameReleaseKey(dlc)));
  }
  Logger::Info("User deselected {} DLCs of '{}': '{}'. They will be marked as manually uninstalled.", deselected.size(),
               key.str(), joinedIds(deselected));
  for (const auto& dlc : deselected) {
    session << product_management::ManuallyUninstalledDlc(base, GameReleaseKey(dlc));
  }
}

}  // namespace

namespace internals {

ProductSettings prepareGameSettings(const GameReleaseKey& key, const Optional<Optional<std::uint64_t>>& buildId,
                                    const Optional<Optional<std::string>>& branch,
                                    const Optional<Optional<std::string>>& branchPassword,
                                    const Optional<bool>& overlay, const Optional<bool>& playTasksEnabled,
                                    const Optional<bool>& cloudStorage, const Optional<bool>& autoUpdate,
                                    DatabaseSession& session) {
  const auto installed = installedStoreProduct(key);
  const ProductSettings base = installed ? installed->settings : ProductSettings::storedSettingsOrDefault(key, session);
  ProductSettings result = base;
  if (overlay) result.overlayEnabled = *overlay;
  if (playTasksEnabled) result.customLaunchParameters = *playTasksEnabled;
  if (cloudStorage) result.cloudStorageEnabled = *cloudStorage;
  if (autoUpdate) result.autoUpdateEnabled = *autoUpdate;
  if (buildId) result.selectedBuildId = *buildId;
  if (branch) result.selectedBranch = *branch;
  if (branchPassword) result.branchPassword = *branchPassword;

  if (!autoUpdate) {
    if (buildId && *buildId && base.autoUpdateEnabled) {
      Logger::Notice(
          "Build ID has changed to non-null while auto-updates are enabled and unchanged for game '{}'. Disabling "
          "per-game auto-updates.",
          key.str());
      result.autoUpdateEnabled = false;
    }
  } else if (result.selectedBuildId && result.autoUpdateEnabled) {
    Logger::Notice(
        "The game '{}' has a selected build ID and has enabled auto-updates, removing the selected build ID.",
        key.str());
    result.selectedBuildId.reset();
  }
  return result;
}

BuildResult applyGameSettings(const GameReleaseKey& key, std::uint64_t userId, const ProductSettings& settings,
                              const Optional<Optional<std::uint64_t>>& buildId,
                              const Optional<Optional<std::string>>& branch, const Optional<bool>& autoUpdate,
                              const Optional<fundamentals::language::Language>& language,
                              const Optional<std::set<ProductId>>& dlcs, bool globalAutoUpdate,
                              const Optional<std::unordered_set<sql_fundamentals::PlayTask>>& playTasks,
                              DatabaseSession& session) {
  if (playTasks) {
    session << sql_fundamentals::UserPlayTasks(key, userId, *playTasks);
    if (key.platform() == fundamentals::known_platform::Generic) {
      communication::message_queues::pushGenericGameDataChangedForGrk(key);
    }
  }
  const ProductId productId(key.platformProductId());
  auto installed = installedStoreProduct(key);
  if (!installed) {
    session << settings;
    Logger::Info(
        "Skipping checking if update is needed after game settings change for '{}' because the game is not "
        "installed.",
        key.str());
    return fundamentals::nullopt;
  }
  {
    const auto lock = product_management::ProductLocker::Instance().lock(productId, "storeGameSettings",
                                                                         std::chrono::milliseconds(0));
    installed->settings = settings;
    InstalledProducts::Instance().store(*installed, lock, session);
  }
  if (dlcs) {
    storeDlcChoices(key, *installed, *dlcs, session);
  } else {
    Logger::Info("Selected DLCs haven't changed for '{}'. Will not update manually uninstalled DLCs.", key.str());
  }

  const bool buildIdChangedToNonNull = buildId && buildId->has_value();
  const bool branchChanged = branch.has_value();
  const bool languageChanged = language.has_value();
  const bool dlcChanged = dlcs.has_value();
  const bool autoUpdateSettingReEnabled = autoUpdate.value_or(false);
  const bool autoUpdatesEnabledForProduct =
      product_management::isAutoUpdateEnabled(settings.autoUpdateEnabled, globalAutoUpdate);
  const bool updateRequired = buildIdChangedToNonNull || branchChanged || languageChanged || dlcChanged ||
                              (autoUpdateSettingReEnabled && autoUpdatesEnabledForProduct);
  Logger::Info(
      "Update required={updateRequired} after applying game settings for game '{productId}': build ID changed to "
      "non-null={buildIdChangedToNonNull}, branch changed={branchChanged}, language changed={languageChanged}, DLC "
      "changed={dlcChanged}, auto-update product setting re-enabled={autoUpdateSettingReEnabled}, and auto-updates "
      "enabled for product={autoUpdatesEnabledForProduct}.",
      fmt::arg("updateRequired", updateRequired), fmt::arg("productId", productId.str()),
      fmt::arg("buildIdChangedToNonNull", buildIdChangedToNonNull), fmt::arg("branchChanged", branchChanged),
      fmt::arg("languageChanged", languageChanged), fmt::arg("dlcChanged", dlcChanged),
      fmt::arg("autoUpdateSettingReEnabled", autoUpdateSettingReEnabled),
      fmt::arg("autoUpdatesEnabledForProduct", autoUpdatesEnabledForProduct));
  if (!autoUpdatesEnabledForProduct) sql_fundamentals::deleteEntry(session, DelayedAutoUpdate(productId));
  if (!updateRequired) return fundamentals::nullopt;
  return ProductBuildIdentification(productId, settings.selectedBuildId, dlcs ? *dlcs : installed->productBuild.dlcs,
                                    language ? *language : installed->productBuild.language, settings.selectedBranch,
                                    installed->productBuild.latestBuildId);
}

}  // namespace internals

GameSettingsController::GameSettingsController(scheduling::OperationExecutor& executor, UpdateCallback update)
    : executor_(executor), update_(std::move(update)) {
  if (!update_) throw std::invalid_argument("GameSettingsController needs an update callback.");
}

GameSettingsController::~GameSettingsController() = default;

void GameSettingsController::handleAction(const communication::Action& action) { action.execute(*this); }

void GameSettingsController::visit(const frontend_communication::ApplyGameSettingsAction& action) {
  const auto key = action.key();
  Logger::Debug("Handling ApplyGameSettingsAction by GameSettingsController for '{}' game.", key.str());
  executor_.runProducer<BuildResult>(
      settingsOperationName(key),
      [action](const fundamentals::AbortSignal&) -> BuildResult {
        const auto key = action.key();
        const ProductId productId(key);
        TavrelDb db(settingsTransactionName(key));
        if (isProductBeingModified(productId, db.session())) {
          Logger::Warning("Game settings for '{}' cannot be applied while the game is being modified.", key.str());
          return fundamentals::nullopt;
        }
        fundamentals::Optional<std::set<ProductId>> dlcs;
        if (action.dlcs()) {
          dlcs.emplace();
          for (const auto& dlc : *action.dlcs()) dlcs->insert(ProductId(dlc));
        }
        const auto settings = internals::prepareGameSettings(
            key, action.buildId(), action.branch(), action.branchPassword(), action.overlayEnabled(),
            action.playTasksEnabled(), action.cloudStorageEnabled(), action.autoUpdatesEnabled(), db.session());
        const bool globalAutoUpdate =
            fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().featureAutoUpdateGames();
        return internals::applyGameSettings(key, action.userId(), settings, action.buildId(), action.branch(),
                                            action.autoUpdatesEnabled(), action.language(), dlcs, globalAutoUpdate,
                                            action.playTasks(), db.session());
      },
      [this, key](BuildResult&& build) {
        if (!build) {
          Logger::Info("No product update is needed after the application of game settings for '{}'.", key.str());
          return;
        }
        Logger::Info("A product update is needed after the application of game settings for '{}'.", key.str());
        update_(*build);
      },
      [key](const std::exception& error) {
        Logger::Error("Error during the application of game settings for '{}'. {}", key.str(),
                      error_handling::shortErrorMessage(error));
      });
}

void GameSettingsController::visit(const external_platforms::ExternalApplyGameSettingsAction& action) {
  const auto key = action.key();
  Logger::Debug("Handling ExternalApplyGameSettingsAction by GameSettingsController for '{}' game.", key.str());
  executor_.runProducer<bool>(
      settingsOperationName(key),
      [action](const fundamentals::AbortSignal&) {
        const auto key = action.key();
        TavrelDb db(settingsTransactionName(key));
        const auto settings = internals::prepareGameSettings(key, fundamentals::nullopt, fundamentals::nullopt,
                                                             fundamentals::nullopt, fundamentals::nullopt,
                                                             action.playTasksEnabled(), false, false, db.session());
        internals::applyGameSettings(key, action.userId(), settings, fundamentals::nullopt, fundamentals::nullopt,
                                     fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt, false,
                                     action.playTasks(), db.session());
        return true;
      },
      [key](bool&&) { Logger::Debug("Applied external game settings for '{}'.", key.str()); },
      [key](const std::exception& error) {
        Logger::Error("Error during the application of game settings for '{}'. {}", key.str(),
                      error_handling::shortErrorMessage(error));
      });
}

}  // namespace tavrel::user_library
