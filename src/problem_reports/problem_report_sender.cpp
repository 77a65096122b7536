#include "problem_reports/problem_report_sender.h"

#include <exception>
#include <sstream>

#include <Poco/JSON/Object.h>

#include "service_library/logger.h"

namespace tavrel::problem_reports {

using service_library::Logger;

namespace {

std::string compactText(const Poco::JSON::Object& body) {
  std::ostringstream text;
  body.stringify(text);
  return text.str();
}

}  // namespace

void LoggingReportTransport::post(const ReportId& id, const Poco::JSON::Object& body) {
  Logger::Info("Problem report {} is kept in the log, no problem-report service is set up: {}", id, compactText(body));
}

ProblemReportSender& ProblemReportSender::instance() {
  static ProblemReportSender sender;
  return sender;
}

ProblemReportSender::ProblemReportSender() : transport_(std::make_shared<LoggingReportTransport>()) {}

bool ProblemReportSender::scheduleSend(const ProblemReport& report) {
  try {
    const ReportId id{report.type(), report.subtype()};
    Logger::Info("Scheduling problem report {}.", id);
    Logger::Debug("Problem report data: {}", report.description());

    std::shared_ptr<ReportTransport> transport;
    {
      std::lock_guard lock(mutex_);
      if (!enabled_) {
        Logger::Info("Not sending the problem report as the user has disabled sending reports.");
        return false;
      }
      const auto now = std::chrono::steady_clock::now();
      const auto last = lastSent_.find(id);
      if (last != lastSent_.end()) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - last->second);
        if (elapsed < minimumInterval_) {
          Logger::Info("Discarding the problem report, '{}', because {}s has elapsed since sending the last report.",
                       id, elapsed.count());
          return false;
        }
      }
      if (!report.shouldSend()) {
        Logger::Info("Not sending the problem report as the report determined it should not be sent.");
        return false;
      }
      lastSent_[id] = now;
      transport = transport_;
    }
    transport->post(id, report.generateData());
    return true;
  } catch (const std::exception& error) {
    Logger::Error("Failed to schedule problem report. {}", error.what());
    return false;
  }
}

void ProblemReportSender::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

std::shared_ptr<ReportTransport> ProblemReportSender::setTransport(std::shared_ptr<ReportTransport> transport) {
  std::lock_guard lock(mutex_);
  std::swap(transport_, transport);
  return transport;
}

void ProblemReportSender::setMinimumInterval(std::chrono::seconds interval) {
  std::lock_guard lock(mutex_);
  minimumInterval_ = interval;
  lastSent_.clear();
}

}  // namespace tavrel::problem_reports
