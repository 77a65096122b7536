#include "problem_reports/problem_report_sender.h"

#include <exception>

#include <Poco/JSON/Object.h>
#include <QString>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "fundamentals/wait_while.h"
#include "logging/obfuscation.h"
#include "service_library/logger.h"

namespace tavrel::problem_reports {

using service_library::Logger;

namespace {

std::string headersForLog(const ReportHeaders& headers) {
  std::string text;
  for (const auto& [name, value] : headers) {
    const auto shown =
        logging::obfuscation::isSensitiveProperty(name) ? fundamentals::string_algorithms::obfuscate(value) : value;
    text += (text.empty() ? "'" : ", '") + name + ": " + shown + "'";
  }
  return text;
}

}  // namespace

void LoggingReportTransport::post(const ReportId& id, const Poco::JSON::Object& body, const ReportHeaders& headers) {
  Logger::Info("Problem report {} is kept in the log, no problem-report service is set up: {} (headers: {})", id,
               fundamentals::string_algorithms::toString(body), headersForLog(headers));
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
    ReportHeaders headers;
    {
      std::lock_guard lock(mutex_);
      if (!enabled_) {
        Logger::Info("Not sending the problem report as the user has disabled sending reports.");
        return false;
      }
      const auto now = clock_->now();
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
      for (const auto& [key, provider] : valueProviders_) {
        if (auto value = provider()) headers.emplace(key, std::move(*value));
      }
    }
    transport->post(id, report.generateData(), headers);
    return true;
  } catch (const std::exception& error) {
    Logger::Error("Failed to schedule problem report. {}", error.what());
    return false;
  }
}

void ProblemReportSender::initialise(const fundamentals::SteadyClock& clock, bool enabled, HostFunction host,
                                     const std::string& updateChannel, const std::string& applicationType,
                                     const fundamentals::Version& version, std::string_view clientId) {
  instance().reset(clock, enabled, std::move(host),
                   ClientEnvironment{applicationType, version, std::string(clientId), updateChannel});
}

void ProblemReportSender::uninitialise() {
  Logger::Info("Uninitialising the problem report sender.");
  auto& sender = instance();
  sender.reset(fundamentals::stdChronoClock<std::chrono::steady_clock>, true, {}, fundamentals::nullopt);
  sender.setTransport(std::make_shared<LoggingReportTransport>());
}

void ProblemReportSender::reset(const fundamentals::SteadyClock& clock, bool enabled, HostFunction host,
                                fundamentals::Optional<ClientEnvironment> environment) {
  std::lock_guard lock(mutex_);
  clock_ = &clock;
  enabled_ = enabled;
  host_ = std::move(host);
  environment_ = std::move(environment);
  minimumInterval_ = defaultMinimumInterval;
  lastSent_.clear();
  valueProviders_.clear();
}

bool ProblemReportSender::isInitialised() {
  auto& sender = instance();
  std::lock_guard lock(sender.mutex_);
  return sender.environment_.has_value();
}

fundamentals::Optional<ClientEnvironment> ProblemReportSender::environment() const {
  std::lock_guard lock(mutex_);
  return environment_;
}

fundamentals::Optional<QString> ProblemReportSender::host() const {
  HostFunction host;
  {
    std::lock_guard lock(mutex_);
    host = host_;
  }
  if (!host) return fundamentals::nullopt;
  return host();
}

void ProblemReportSender::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

bool ProblemReportSender::isEnabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

std::chrono::seconds ProblemReportSender::complainInterval() const {
  std::lock_guard lock(mutex_);
  return minimumInterval_;
}

fundamentals::Optional<std::string> ProblemReportSender::headerValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto provider = valueProviders_.find(key);
  if (provider == valueProviders_.end()) return fundamentals::nullopt;
  return provider->second();
}

bool ProblemReportSender::hasSentAllReports() const {
  std::shared_ptr<ReportTransport> transport;
  {
    std::lock_guard lock(mutex_);
    transport = transport_;
  }
  return transport->hasSentAllReports();
}

void waitForAllReports(std::chrono::milliseconds timeout) {
  Logger::Debug("Waiting up to {}ms for all problem reports to be sent.", timeout.count());
  try {
    fundamentals::waitUntil([] { return ProblemReportSender::instance().hasSentAllReports(); },
                            fundamentals::stdChronoClock<std::chrono::steady_clock>, std::chrono::milliseconds(10),
                            timeout);
  } catch (const std::exception& error) {
    Logger::Error("Failed to wait for problem reports to be sent. {}", error.what());
  }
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

namespace tavrel::problem_reports {

void ProblemReportSender::registerProviderForKey(const std::string& key, ValueProvider provider) {
  std::lock_guard lock(mutex_);
  if (!valueProviders_.emplace(key, std::move(provider)).second) {
    throw error_handling::TracedError("The key '" + key + "' already has a registered value provider.");
  }
}

void ProblemReportSender::unregisterProviderForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (valueProviders_.erase(key) == 0) {
    throw error_handling::TracedError("The key '" + key + "' is not registered to a value provider.");
  }
}

}  // namespace tavrel::problem_reports
