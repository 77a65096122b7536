#pragma once
// The one process-wide sender of typed problem reports.
//
// Any thread hands it a report; the sender drops it when the user switched reports off, when a
// report of the same kind (type and subtype) went out less than the minimum interval ago, or
// when the report vetoes itself, and otherwise hands the report's JSON body to its transport.
// Until a transport that reaches the problem-report service is set, the default transport
// writes each accepted report to the log.
//
//   ProblemReportSender::instance().send<CriticalErrorDuringClientTaskReport>(
//       message, error.what(), taskName, "installer", releaseKey);

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "problem_reports/problem_report.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::problem_reports {

// Where accepted reports go. Called on the thread that scheduled the report.
class ReportTransport {
public:
  virtual ~ReportTransport() = default;
  virtual void post(const ReportId& id, const Poco::JSON::Object& body) = 0;
};

// Writes each report's body to the log at information level.
class LoggingReportTransport : public ReportTransport {
public:
  void post(const ReportId& id, const Poco::JSON::Object& body) override;
};

class ProblemReportSender {
public:
  static constexpr std::chrono::seconds defaultMinimumInterval{600};

  static ProblemReportSender& instance();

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
  // Replaces the transport and returns the previous one.
  std::shared_ptr<ReportTransport> setTransport(std::shared_ptr<ReportTransport> transport);
  // Applies to reports scheduled from now on; forgets when each kind was last sent.
  void setMinimumInterval(std::chrono::seconds interval);

private:
  ProblemReportSender();

  std::mutex mutex_;
  bool enabled_ = true;
  std::chrono::seconds minimumInterval_ = defaultMinimumInterval;
  std::map<ReportId, std::chrono::steady_clock::time_point> lastSent_;
  std::shared_ptr<ReportTransport> transport_;
};

}  // namespace tavrel::problem_reports
