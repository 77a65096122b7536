#pragma once
// The one process-wide sender of typed problem reports.
//
// Any thread hands it a report; the sender drops it when the user switched reports off, when a
// report of the same kind (type and subtype) went out less than the minimum interval ago, or
// when the report vetoes itself, and otherwise hands the report's JSON body to its transport.
// Until a transport that reaches the problem-report service is set, the default transport
// writes each accepted report to the log.
//
// Value providers registered by header name give the request headers of every report (the
// client's User-Agent, its instance, the authorization of the signed-in user); their values go
// to the transport as headers, never into the report's body.
//
//   ProblemReportSender::instance().send<CriticalErrorDuringClientTaskReport>(
//       message, error.what(), taskName, "installer", releaseKey);
//   sender.registerProviderForKey("X-Instance", [] { return Optional<std::string>(instanceId); });

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/version.h"
#include "problem_reports/problem_report.h"

class QString;

namespace Poco::JSON {
class Object;
}

namespace tavrel::problem_reports {

// Header name to value, in name order.
using ReportHeaders = std::map<std::string, std::string>;

// Where accepted reports go. Called on the thread that scheduled the report.
class ReportTransport {
public:
  virtual ~ReportTransport() = default;
  virtual void post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) = 0;
  // Whether nothing handed over is still on its way.
  virtual bool hasSentAllReports() const { return true; }
};

// Writes each report's body and headers to the log at information level, credentials masked.
class LoggingReportTransport : public ReportTransport {
public:
  void post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) override;
};

// Who sends the reports: recorded once at start for every report.
struct ClientEnvironment {
  std::string applicationType;
  fundamentals::Version version;
  std::string clientId;
  std::string updateChannel;
};

class ProblemReportSender {
public:
  static constexpr std::chrono::seconds defaultMinimumInterval{600};
  // The base of the report service's address, asked for every report.
  using HostFunction = std::function<QString()>;

  static ProblemReportSender& instance();

  // Starts the sender afresh for this client (forgetting earlier providers and intervals) and
  // records the client environment. The clock times the minimum interval between reports.
  static void initialise(const fundamentals::SteadyClock& clock, bool enabled, HostFunction host,
                         const std::string& updateChannel, const std::string& applicationType,
                         const fundamentals::Version& version, std::string_view clientId);
  static bool isInitialised();
  // Forgets the client environment, the providers, the intervals and the host; reports go to the
  // log again.
  static void uninitialise();

  // Empty before `initialise`.
  fundamentals::Optional<ClientEnvironment> environment() const;
  // Empty before `initialise`.
  fundamentals::Optional<QString> host() const;

  // Builds the report from the arguments and schedules it; the report lives only for this call.
  template <typename Report, typename... Arguments>
  bool send(Arguments&&... arguments) {
    const Report report(std::forward<Arguments>(arguments)...);
    return scheduleSend(report);
  }

  // Whether the report was accepted and handed to the transport. Never throws.
  bool scheduleSend(const ProblemReport& report);

  // The user's choice; switched on at start.
  void setEnabled(bool enabled);
  bool isEnabled() const;
  std::chrono::seconds complainInterval() const;
  // The provider's current value; empty when no provider has that header name.
  fundamentals::Optional<std::string> headerValue(const std::string& key) const;
  // Whether the transport has nothing still on its way.
  bool hasSentAllReports() const;
  // Replaces the transport and returns the previous one.
  std::shared_ptr<ReportTransport> setTransport(std::shared_ptr<ReportTransport> transport);
  // Applies to reports scheduled from now on; forgets when each kind was last sent.
  void setMinimumInterval(std::chrono::seconds interval);

  using ValueProvider = std::function<fundamentals::Optional<std::string>()>;
  // Every later report carries the header `key` with the provider's value, when it gives one.
  // Throws `TracedError` when the key already has a provider.
  void registerProviderForKey(const std::string& key, ValueProvider provider);
  // Throws `TracedError` when the key has no provider.
  void unregisterProviderForKey(const std::string& key);

private:
  ProblemReportSender();
  void reset(const fundamentals::SteadyClock& clock, bool enabled, HostFunction host,
             fundamentals::Optional<ClientEnvironment> environment);

  mutable std::mutex mutex_;
  const fundamentals::SteadyClock* clock_ = &fundamentals::stdChronoClock<std::chrono::steady_clock>;
  fundamentals::Optional<ClientEnvironment> environment_;
  HostFunction host_;
  bool enabled_ = true;
  std::chrono::seconds minimumInterval_ = defaultMinimumInterval;
  std::map<ReportId, std::chrono::steady_clock::time_point> lastSent_;
  std::shared_ptr<ReportTransport> transport_;
  std::map<std::string, ValueProvider> valueProviders_;
};

// Waits, polling every 10 ms, until the sender's transport has nothing on its way; a time-out of
// zero or less waits without limit. A time-out is logged, never thrown. Not for the thread that
// runs the transport's event loop, which would then stand still.
void waitForAllReports(std::chrono::milliseconds timeout);

}  // namespace tavrel::problem_reports
