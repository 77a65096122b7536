#include "user_library/license_scheduler.h"

#include <optional>
#include <set>

#include "communication/message_queues.h"
#include "http/request_sender.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "user_library/license_manager.h"
#include "user_library/tavrel_library.h"

namespace tavrel::user_library {

using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;
using service_library::Logger;

LicenseScheduler::LicenseScheduler(scheduling::OperationExecutor& executor, TavrelLibrary& library,
                                   http::AuthenticatedRequestSender& sender, const fundamentals::SteadyClock& clock)
    : executor_(executor),
      library_(library),
      sender_(sender),
      currentOperation_(scheduling::OperationExecutor::NoOperationId),
      clock_(clock),
      sink_("LicenseScheduler", std::chrono::milliseconds(2000), std::chrono::milliseconds(200), clock_,
            [this](ReleaseKeys keys) { onSinkExpired(std::move(keys)); }) {}

void LicenseScheduler::fetchLicenses(std::uint64_t userId) {
  if (executor_.hasOperation(currentOperation_)) {
    Logger::Info("Postponing fetching game licenses for user {} -- operation '{}' already in progress.", userId,
                 currentOperation_.toString());
    postponed_ = true;
    return;
  }
  if (libraryOperations_ > 0) {
    Logger::Info("Postponing fetching game licenses for user {} -- library operations in progress.", userId);
    postponed_ = true;
    return;
  }
  Logger::Info("Fetching game licenses for user {}.", userId);
  currentOperation_ = executor_.runProducer<std::optional<LicensedGameReleaseKeys>>(
      "Fetching game licenses for user " + std::to_string(userId),
      [this, userId](const fundamentals::AbortSignal& abortSignal) {
        TavrelDb db("Fetching and storing product ownership for base products and DLCs for user " +
                    std::to_string(userId));
        LicenseManager manager(sender_, abortSignal);
        QObject::connect(&manager, &LicenseManager::newlyOwnedReleases, this, &LicenseScheduler::newlyOwnedReleases,
                         Qt::DirectConnection);
        return manager.fetchAndStoreLicenses(db.session(), userId);
      },
      [this, userId](std::optional<LicensedGameReleaseKeys>&& licensed) {
        if (!licensed) {
          Logger::Info("Fetching licenses has been aborted or the user is not signed in.");
          return;
        }
        Logger::Info("Retrieved {} owned and {} subscription games for user '{}'", licensed->ownedKeys.size(),
                     licensed->subscriptionKeys.size(), sender_.userId());
        std::set<GameReleaseKey> changed(licensed->ownedKeys.begin(), licensed->ownedKeys.end());
        changed.insert(licensed->subscriptionKeys.begin(), licensed->subscriptionKeys.end());
        library_.notifyUserChanged(userId, std::move(licensed->ownedKeys), std::move(licensed->subscriptionKeys));
        communication::message_queues::pushGameDataChangedForGrks(
            client_base::GameDataChangedReason::LocalLibraryReleaseDataChanged, changed);
      },
      [userId](const std::exception& error) {
        Logger::Error("Failed getting the game licenses for {}. {}", userId, error_handling::shortErrorMessage(error));
      });
}

void LicenseScheduler::fetchLicense(const GameReleaseKey& key) {
  Logger::Info("Fetching game license of '{}'.", key);
  currentOperation_ = executor_.runProducer<LicenseInformation>(
      "Fetching game licenses of " + key.str(),
      [this, key](const fundamentals::AbortSignal& abortSignal) {
        TavrelDb db("Fetching and storing product ownership for " + key.str());
        const auto information = LicenseManager(sender_, abortSignal).fetchAndStoreLicense(db.session(), key);
        communication::message_queues::pushGameDataChangedForGrk(
            client_base::GameDataChangedReason::LocalLibraryReleaseDataChanged, key);
        return information;
      },
      [this, key](LicenseInformation&& information) {
        Logger::Info("Retrieved license status '{}' (is owned={}, is in subscriptions={}) for release '{}'.",
                     information.status, information.isOwned, information.isInSubscriptions, key);
        library_.notifyLicenseChanged(sender_.userId(), key, information);
      },
      [key](const std::exception& error) {
        Logger::Error("Failed getting the game licenses for {}. {}", key, error_handling::shortErrorMessage(error));
      });
}

void LicenseScheduler::onReleaseDataChanged(const GameReleaseKey& key) { sink_.add(key); }

void LicenseScheduler::processOperations() {
  const auto userId = sender_.userId();
  if (userId == 0) {
    if (postponed_) {
      Logger::Info("User is logged out, dropping queued licenses fetching.");
      postponed_ = false;
    }
    return;
  }
  if (!executor_.hasOperation(currentOperation_) && postponed_ && libraryOperations_ == 0) {
    Logger::Info("Scheduling postponed fetching licenses for user {} as the fetch operation '{}' is completed.", userId,
                 currentOperation_.toString());
    fetchLicenses(userId);
    postponed_ = false;
  }
  sink_.signalIfExpired();
}

void LicenseScheduler::waitForLibraryOperation() {
  Logger::Debug("License scheduler is now waiting for {} library operations.", ++libraryOperations_);
}

void LicenseScheduler::stopWaitingForLibraryOperation() {
  Logger::Debug("License scheduler is now waiting for {} library operations.", --libraryOperations_);
}

void LicenseScheduler::onSinkExpired(ReleaseKeys keys) {
  if (keys.size() <= maximumSingleFetches) {
    for (const auto& key : keys) fetchLicense(key);
    return;
  }
  fetchLicenses(sender_.userId());
}

}  // namespace tavrel::user_library
