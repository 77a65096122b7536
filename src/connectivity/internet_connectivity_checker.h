#pragma once
// Whether the client is online, from two repeated checks: the store's API status document (which
// also becomes the process-wide remote configuration) and the operating system's network route.
//
//   InternetConnectivityChecker checker(manager, preferences::Intervals::Fixed, std::chrono::seconds(5));
//   QObject::connect(&checker, &InternetConnectivityChecker::apiStatusChecked, &monitor, ...);
//   checker.start();
//   ...                                        // each step of the owner's loop:
//   checker.processData();
//
// Checks run on the checker's executor; results are emitted as signals inside `processData`, on
// the owner's thread. No failure leaves the checker: a failed check reports offline.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QObject>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "preferences/configuration_provider.h"
#include "scheduling/operation_executor.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
enum class RetryPolicy : std::int32_t;
}  // namespace tavrel::http

namespace tavrel::connectivity {

enum class ApiStatus : std::int32_t { Unknown = 0, Online = 1, Offline = 2 };

inline constexpr std::string_view apiStatusFilename = "desktop-tavrel-client/config.json";
inline constexpr std::chrono::seconds defaultApiCheckTimeout{15};

namespace internals {
http::HttpRequest apiStatusRequest(bool authenticated, std::chrono::seconds timeout);
}  // namespace internals

// No value when the document could not be fetched or read; otherwise `Online` exactly when its
// "status" is "online". A readable document replaces the remote configuration.
fundamentals::Optional<ApiStatus> resolveHttpApiStatus(http::AuthenticatedRequestSender& sender,
                                                       const fundamentals::AbortSignal& abortSignal,
                                                       http::RetryPolicy policy, std::chrono::seconds timeout);
// One attempt when `onlyOnce`, else up to five; `Offline` whenever the status is not known.
ApiStatus checkApiStatus(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender,
                         bool onlyOnce, std::chrono::seconds timeout);

class InternetConnectivityChecker : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds networkCheckInterval{5000};

  // Given a time-out, the checks before the first API result make one attempt with it.
  InternetConnectivityChecker(http::AuthenticatedRequestSender& sender, const preferences::Intervals& intervals,
                              fundamentals::Optional<std::chrono::seconds> initialTimeout);
  ~InternetConnectivityChecker() override;

  void start();
  void stop();
  void restartApiStatusChecks();
  void restartNetworkAdapterChecks();
  void forceApiStatusCheck();
  void forceNetworkAdapterCheck();
  // The owner's periodic step: schedules due checks and emits finished ones.
  void processData();
  void shutdown();
  void revertInitialCheckParametersIfNeeded();

signals:
  void apiStatusChecked(tavrel::connectivity::ApiStatus status);
  void networkAdapterAvailabilityChecked(bool available);

private:
  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor executor_;
  fundamentals::StdChronoClock<std::chrono::steady_clock> clock_;
  scheduling::OperationScheduler<ApiStatus> apiStatusScheduler_;
  scheduling::OperationScheduler<bool> connectivityScheduler_;
  preferences::Intervals intervals_;
  // Read by check producers on the executor's threads.
  std::atomic<std::int64_t> apiCheckTimeout_;
  std::atomic<bool> initialCheck_;
};

}  // namespace tavrel::connectivity

Q_DECLARE_METATYPE(tavrel::connectivity::ApiStatus)

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::connectivity::ApiStatus> {
  static std::string toValueName(const connectivity::ApiStatus& value);
};
