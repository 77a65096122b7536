#include "connectivity/internet_connectivity_checker.h"

#include <array>

#include "fundamentals/abort_signal.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "http/tls_and_network.h"
#include "json/object.h"
#include "service_library/logger.h"

namespace tavrel::connectivity {

using fundamentals::Optional;
using service_library::Logger;

namespace internals {

http::HttpRequest apiStatusRequest(bool authenticated, std::chrono::seconds timeout) {
  http::HttpRequest request(authenticated, http::HttpRequest::Type::Normal, http::HttpRequest::Priority::High);
  request.method = http::HttpMethod::Get;
  request.version = http::HttpVersion::Http1_1;
  request.endpoint = http::httpsEndpoint(preferences::ConfigurationProvider::instance().apiStatusHost(false));
  request.path = QString::fromUtf8(apiStatusFilename.data(), static_cast<int>(apiStatusFilename.size()));
  request.timeout = timeout.count();
  request.useETagCache = true;
  return request;
}

}  // namespace internals

Optional<ApiStatus> resolveHttpApiStatus(http::AuthenticatedRequestSender& sender,
                                         const fundamentals::AbortSignal& abortSignal, http::RetryPolicy policy,
                                         std::chrono::seconds timeout) {
  auto request = internals::apiStatusRequest(sender.isSignedIn(), timeout);
  http::HttpResponse response;
  if (http::synchronous_request::makeRequest(sender, request, response, policy, abortSignal,
                                             fundamentals::stdChronoClock<std::chrono::steady_clock>) ==
          http::SyncOutcome::Failed ||
      !response.isSuccess())
    return fundamentals::nullopt;
  Optional<json::Object> document;
  try {
    document = json::Object::fromBytes(response.content);
  } catch (const std::exception&) {}
  if (!document) {
    Logger::Warning(
        "APIStatus: Could not deserialize tavrel config json file from '{:uo}'. Response code '{}', file "
        "contents: {}",
        request, response.statusCode, response.content.toStdString());
    return fundamentals::nullopt;
  }
  preferences::ConfigurationProvider::initialize(document, preferences::EndpointOverrides::Apply);
  return document->get<Optional<std::string>>("status") == std::string("online") ? ApiStatus::Online
                                                                                 : ApiStatus::Offline;
}

ApiStatus checkApiStatus(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender,
                         bool onlyOnce, std::chrono::seconds timeout) {
  try {
    Logger::Trace("Checking API status {}.", onlyOnce ? "only once" : "with a few attempts");
    const auto status = resolveHttpApiStatus(
        sender, abortSignal, onlyOnce ? http::RetryPolicy::SingleAttempt : http::RetryPolicy::FiveAttempts, timeout);
    if (status) {
      Logger::Trace("Successfully checked API status: {}", *status);
      return *status;
    }
    Logger::Warning("Failed to check API status. Assuming it's offline.");
  } catch (const std::exception& error) {
    Logger::Error("Failed to check API status (assuming it's offline). {}", error.what());
  }
  return ApiStatus::Offline;
}

InternetConnectivityChecker::InternetConnectivityChecker(http::AuthenticatedRequestSender& sender,
                                                         const preferences::Intervals& intervals,
                                                         Optional<std::chrono::seconds> initialTimeout)
    : sender_(sender),
      executor_("Internet Connectivity Checker", 2),
      apiStatusScheduler_(
          executor_, "API status check",
          [this](const fundamentals::AbortSignal& abort) {
            return checkApiStatus(abort, sender_, initialCheck_, std::chrono::seconds(apiCheckTimeout_.load()));
          },
          [this](ApiStatus&& status) {
            revertInitialCheckParametersIfNeeded();
            emit apiStatusChecked(status);
          },
          [this](const std::exception& error) {
            Logger::Error("Unexpected error during API status check: {}", error.what());
            revertInitialCheckParametersIfNeeded();
            emit apiStatusChecked(ApiStatus::Offline);
          }),
      connectivityScheduler_(
          executor_, networkCheckInterval, clock_, "Connectivity check",
          [](const fundamentals::AbortSignal&) { return http::checkIfNetworkInterfaceAvailable(); },
          [this](bool&& available) { emit networkAdapterAvailabilityChecked(available); },
          [this](const std::exception& error) {
            Logger::Error("Unexpected error during connectivity check: {}", error.what());
            emit networkAdapterAvailabilityChecked(false);
          }),
      intervals_(intervals),
      apiCheckTimeout_(initialTimeout.value_or(defaultApiCheckTimeout).count()),
      initialCheck_(initialTimeout.has_value()) {
  qRegisterMetaType<ApiStatus>("tavrel::connectivity::ApiStatus");
}

InternetConnectivityChecker::~InternetConnectivityChecker() { shutdown(); }

void InternetConnectivityChecker::revertInitialCheckParametersIfNeeded() {
  apiCheckTimeout_ = defaultApiCheckTimeout.count();
  initialCheck_ = false;
}

void InternetConnectivityChecker::start() {
  restartApiStatusChecks();
  restartNetworkAdapterChecks();
}

void InternetConnectivityChecker::restartApiStatusChecks() {
  apiStatusScheduler_.startTimer(clock_, std::chrono::milliseconds(preferences::intervalMilliseconds(intervals_)));
}

void InternetConnectivityChecker::restartNetworkAdapterChecks() {
  connectivityScheduler_.startTimer(clock_, networkCheckInterval);
}

void InternetConnectivityChecker::stop() {
  apiStatusScheduler_.stopTimer();
  connectivityScheduler_.stopTimer();
}

void InternetConnectivityChecker::forceApiStatusCheck() {
  Logger::ChannelDebug(scheduling::operationExecutorChannel, "Force-scheduling operation '{}'.", "API status check");
  apiStatusScheduler_.schedule();
}

void InternetConnectivityChecker::forceNetworkAdapterCheck() {
  Logger::ChannelDebug(scheduling::operationExecutorChannel, "Force-scheduling operation '{}'.", "Connectivity check");
  connectivityScheduler_.schedule();
}

void InternetConnectivityChecker::processData() {
  connectivityScheduler_.scheduleIfPossible();
  apiStatusScheduler_.scheduleIfPossible();
  executor_.runConsumers();
}

void InternetConnectivityChecker::shutdown() {
  stop();
  executor_.shutdown();
}

}  // namespace tavrel::connectivity

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::connectivity::ApiStatus>::toValueName(
    const connectivity::ApiStatus& value) {
  static constexpr std::array<std::string_view, 3> names{"Unknown", "Online", "Offline"};
  return nameInSequence("ApiStatus", names, value);
}
