#pragma once
// Posts accepted legacy problem reports as HTML forms to the problem-report service.
//
// The transport belongs to the thread that creates it, which must run a Qt event loop: `post`
// builds the log snippet on the caller's thread and queues the request to that thread, where the
// reply is handled and logged. Only an answer 200 counts as sent; nothing is retried.
//
//   reporter.setTransport(std::make_shared<HttpLegacyReportTransport>(
//       [] { return configuration.problemReportsHost(true); }));   // on the event-loop thread
//
// The form's two values are percent-encoded, so "+", "&" and "=" of the Base64 snippet or of the
// JSON message reach a standard form decoder intact.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "problem_reporter/problem_reporter.h"

class QObject;
class QNetworkAccessManager;

namespace tavrel::problem_reporter::legacy {

// Bytes taken from the end of each attached log file.
inline constexpr std::size_t attachedLogTailBytes = 5120;

// The preface, a blank line, the recent log lines kept in memory, then for each attached log
// "\n\n'{name}' contents:\n" and its last 5120 bytes ("<failed to retrieve>" when unreadable).
// Relative names are looked up in the logs folder.
std::string logSnippet(const LegacyReport& report);

// "problem_message={message}&log_snippet={Base64 of the snippet}", both values percent-encoded.
std::string problemReportForm(const std::string& message, const std::string& snippet);

class HttpLegacyReportTransport : public LegacyReportTransport {
public:
  // The service's base address with its scheme, asked for every report.
  using HostFunction = std::function<std::string()>;

  explicit HttpLegacyReportTransport(HostFunction host);
  HttpLegacyReportTransport(const HttpLegacyReportTransport&) = delete;
  HttpLegacyReportTransport& operator=(const HttpLegacyReportTransport&) = delete;
  // Abandons the requests still outstanding.
  ~HttpLegacyReportTransport() override;

  void post(const LegacyReport& report) override;

  // Whether no request is queued or awaiting its reply.
  bool hasSentAllReports() const;

private:
  HostFunction host_;
  std::shared_ptr<std::atomic<int>> outstanding_;
  std::unique_ptr<QObject> context_;
  QNetworkAccessManager* manager_;
};

}  // namespace tavrel::problem_reporter::legacy
