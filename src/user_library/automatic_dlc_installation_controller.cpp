#include "user_library/automatic_dlc_installation_controller.h"

#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "backend_apis/cached_items_providers.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/product_id.h"
#include "product_management/installed_products.h"
#include "product_management/product_errors.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/job_state_monitor.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "user_library/games_db_api.h"

namespace tavrel::user_library {

using fundamentals::AbortSignal;
using fundamentals::GameReleaseKey;
using fundamentals::PauseSignal;
using fundamentals::ProductId;
using scheduling::JobState;
using scheduling::JobType;
using service_library::Logger;

namespace {

// Working record of one lookup.
struct ProcessedReleases {
  std::unordered_set<GameReleaseKey> parents;
  std::unordered_set<GameReleaseKey> unknown;
};

bool jobChangesTheGame(const scheduling::JobIdStateType& job) {
  const bool active =
      job.state == JobState::Running || job.state == JobState::Stopping || job.state == JobState::Deleting;
  const bool changing = job.type == JobType::LegacyProductSync || job.type == JobType::GameActivation ||
                        job.type == JobType::ProductInstall || job.type == JobType::ProductUpdate;
  return active && changing;
}

ProcessedReleases sortNewlyOwnedReleases(const std::vector<GameReleaseKey>& keys, const AbortSignal& abortSignal) {
  ProcessedReleases processed;
  product_storage::tavrel_db::TavrelDb db("processNewlyOwnedReleases");
  for (const auto& key : keys) {
    if (abortSignal) return {};
    if (key.platform() != fundamentals::known_platform::Zarn) continue;
    sql_fundamentals::Product product(ProductId(key), fundamentals::nullopt, fundamentals::nullopt);
    if (!sql_fundamentals::hasEntry(db.session(), product)) {
      processed.unknown.insert(key);
      continue;
    }
    db.session() >> product;
    if (product.parentId()) processed.parents.insert(GameReleaseKey(*product.parentId()));
  }
  Logger::Info(
      "Finished processing {} newly owned releases: found {} parent(s) of newly owned DLCs, {} unknown release(s) "
      "remain.",
      keys.size(), processed.parents.size(), processed.unknown.size());
  return processed;
}

fundamentals::Optional<GameReleaseKey> parentFromGamesDb(GamesDbApi& api, const GameReleaseKey& key,
                                                         const AbortSignal& abortSignal) {
  const auto release =
      api.fetchReleaseData(key, abortSignal, PauseSignal::nonPauseable_, backend_apis::CachedItemsPolicy::AllowCache);
  if (abortSignal) return fundamentals::nullopt;
  const auto& parent = release.parentId();
  switch (parent.state) {
    case games_db::GamesDbObject::FieldState::Absent:
      Logger::Warning("Unspecified parent ID for release '{}'. Assuming it's a base release", key);
      return fundamentals::nullopt;
    case games_db::GamesDbObject::FieldState::Null:
      return fundamentals::nullopt;
    case games_db::GamesDbObject::FieldState::Present:
      break;
  }
  if (!parent.id) return fundamentals::nullopt;
  const auto parentRelease = api.fetchReleaseData(*parent.id, fundamentals::language::Language::NeutralLanguage,
                                                  abortSignal, PauseSignal::nonPauseable_);
  if (!parentRelease) return fundamentals::nullopt;
  return parentRelease->gameReleaseKey();
}

}  // namespace

AutomaticDlcInstallationController::AutomaticDlcInstallationController(http::AuthenticatedRequestSender& sender,
                                                                       const bool& singleGameMode)
    : sender_(sender),
      singleGameMode_(singleGameMode),
      executor_(std::make_unique<scheduling::OperationExecutor>("Automatic DLC installation", 1)) {}

AutomaticDlcInstallationController::~AutomaticDlcInstallationController() = default;

void AutomaticDlcInstallationController::processNewlyOwnedReleases(const std::vector<GameReleaseKey>& newKeys) {
  if (singleGameMode_) return;
  executor_->runProducer<void*>(
      fmt::format("Processing {} newly owned releases", newKeys.size()),
      [this, keys = newKeys](const AbortSignal& abortSignal) {
        lookUpNewlyOwnedReleases(keys, abortSignal);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [](void*&&) {},
      [](const std::exception& error) { Logger::Error("Failed to process newly owned releases: {}", error.what()); });
}

void AutomaticDlcInstallationController::lookUpNewlyOwnedReleases(const std::vector<GameReleaseKey>& keys,
                                                                  const AbortSignal& abortSignal) {
  if (abortSignal) return;
  Logger::Info("Processing {} newly owned releases using local database.", keys.size());
  const auto processed = sortNewlyOwnedReleases(keys, abortSignal);
  std::set<GameReleaseKey> baseReleases(processed.parents.begin(), processed.parents.end());
  GamesDbApi api(sender_);
  for (const auto& key : processed.unknown) {
    if (abortSignal) break;
    try {
      if (auto parent = parentFromGamesDb(api, key, abortSignal)) baseReleases.insert(std::move(*parent));
    } catch (const std::exception& error) {
      Logger::Error("Failed to retrieve parent release for '{}': {}", key, error.what());
    }
  }
  Logger::Info("Found {} base releases with new DLCs: '{}'.", baseReleases.size(), fmt::join(baseReleases, "', '"));
  for (const auto& key : baseReleases) {
    if (abortSignal) break;
    requestAutomaticDlcInstallation(key);
  }
}

void AutomaticDlcInstallationController::processData() {
  if (singleGameMode_) return;
  executor_->runConsumers(std::chrono::milliseconds(0));
}

void AutomaticDlcInstallationController::shutdown() { executor_->shutdown(); }

void AutomaticDlcInstallationController::installJobFinished(const GameReleaseKey& key) {
  if (!singleGameMode_) requestPostponedDlcInstallation(key);
}

void AutomaticDlcInstallationController::updateJobFinished(const GameReleaseKey& key) {
  if (!singleGameMode_) requestPostponedDlcInstallation(key);
}

void AutomaticDlcInstallationController::requestPostponedDlcInstallation(const GameReleaseKey& key) {
  {
    std::lock_guard lock(postponedLock_);
    if (postponed_.erase(key) == 0) return;
  }
  Logger::Info("Requesting postponed automatic DLC installation for '{}'.", key);
  requestAutomaticDlcInstallation(key);
}

void AutomaticDlcInstallationController::requestAutomaticDlcInstallation(const GameReleaseKey& key) {
  try {
    const ProductId productId(key);
    const auto installed = product_management::InstalledProducts::Instance().product(productId);
    const auto job = scheduling::JobStateMonitor::Instance().activeProductJobIdForGame(productId);
    if (job && jobChangesTheGame(*job)) {
      postponeAutomaticDlcInstallation(key);
      return;
    }
    emit automaticDlcInstallationRequested(installed.productBuild);
  } catch (const product_management::ProductNotFoundError& error) {
    Logger::Debug("Skipping scheduling automatic DLC installation for '{}': {}", key, error.what());
  } catch (const std::exception& error) {
    Logger::Error("Failed to schedule automatic DLC installation for '{}': {}", key, error.what());
  }
}

void AutomaticDlcInstallationController::postponeAutomaticDlcInstallation(const GameReleaseKey& key) {
  Logger::Info("Postponing automatic DLC installation for '{}'.", key);
  std::lock_guard lock(postponedLock_);
  postponed_.insert(key);
}

}  // namespace tavrel::user_library
