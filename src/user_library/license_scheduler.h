#pragma once
// `LicenseScheduler` decides when the user's entitlements are fetched: whole-library fetches
// wait while another of its fetches or a library operation runs (several waiting fetches
// collapse into one), single releases are gathered for a moment and fetched one by one, or as
// one whole-library fetch when more than 30 came together. Results go to the library store;
// newly licensed releases are relayed (on the worker thread) to `newlyOwnedReleases`.
//
//   LicenseScheduler scheduler(executor, library, sender);
//   scheduler.fetchLicenses(userId);                 // at sign-in
//   scheduler.onReleaseDataChanged(key);             // a release's entitlement may have changed
//   ...                                              // each step of the owner's loop:
//   scheduler.processOperations();
//   executor.runConsumers();

#include <atomic>
#include <chrono>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <Poco/UUID.h>
#include <QObject>

#include "fundamentals/game_release_key.h"
#include "fundamentals/simple_clock.h"
#include "scheduling/generic_sink.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::scheduling {
class OperationExecutor;
}  // namespace tavrel::scheduling

namespace tavrel::user_library {

class TavrelLibrary;

class LicenseScheduler : public QObject {
  Q_OBJECT

public:
  using ReleaseKeys = std::unordered_set<fundamentals::GameReleaseKey>;

  static constexpr std::size_t maximumSingleFetches = 30;

  LicenseScheduler(scheduling::OperationExecutor& executor, TavrelLibrary& library,
                   http::AuthenticatedRequestSender& sender,
                   const fundamentals::SteadyClock& clock = fundamentals::stdChronoClock<std::chrono::steady_clock>);

  void fetchLicenses(std::uint64_t userId);
  void fetchLicense(const fundamentals::GameReleaseKey& key);
  void onReleaseDataChanged(const fundamentals::GameReleaseKey& key);
  // Owner thread: runs a postponed whole-library fetch when nothing holds it back any more, then
  // hands over the gathered releases when their time came.
  void processOperations();
  // Any thread.
  void waitForLibraryOperation();
  void stopWaitingForLibraryOperation();
  void onSinkExpired(ReleaseKeys keys);

signals:
  void newlyOwnedReleases(std::vector<fundamentals::GameReleaseKey> keys);

private:
  scheduling::OperationExecutor& executor_;
  TavrelLibrary& library_;
  http::AuthenticatedRequestSender& sender_;
  std::atomic<bool> postponed_{false};
  std::atomic<std::int32_t> libraryOperations_{0};
  Poco::UUID currentOperation_;
  const fundamentals::SteadyClock& clock_;
  scheduling::GenericSink<fundamentals::GameReleaseKey, ReleaseKeys> sink_;
};

}  // namespace tavrel::user_library
