#pragma once
// Posts accepted typed problem reports to the insights-collector service over Qt Network.
//
// The transport belongs to the thread that creates it, which must run a Qt event loop: `post`
// may be called from any thread and queues the request to that thread, where the reply is
// handled and logged. Only an answer 204 counts as sent; nothing is retried or stored.
//
//   auto transport = std::make_shared<HttpReportTransport>();     // on the event-loop thread
//   ProblemReportSender::instance().setTransport(transport);
//
// The request goes to "{host}/clients/{client id}/events" (host and client id from the sender).
// The "Authorization" header is only sent over https, so the user's access token never travels
// in the clear.

#include <atomic>
#include <memory>

#include "problem_reports/problem_report_sender.h"

class QObject;
class QNetworkAccessManager;

namespace tavrel::problem_reports {

class HttpReportTransport : public ReportTransport {
public:
  HttpReportTransport();
  HttpReportTransport(const HttpReportTransport&) = delete;
  HttpReportTransport& operator=(const HttpReportTransport&) = delete;
  // Abandons the requests still outstanding.
  ~HttpReportTransport() override;

  // Throws when the sender has no environment or no host; the sender logs that as a failure.
  void post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) override;

  // Whether no request is queued or awaiting its reply.
  bool hasSentAllReports() const override;

private:
  std::shared_ptr<std::atomic<int>> outstanding_;
  std::unique_ptr<QObject> context_;
  QNetworkAccessManager* manager_;
};

}  // namespace tavrel::problem_reports
