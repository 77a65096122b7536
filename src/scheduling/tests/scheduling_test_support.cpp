#include "scheduling/tests/scheduling_test_support.h"

#include <sstream>

#include <Poco/JSON/Object.h>

#include "service_library/logger.h"

namespace tavrel::scheduling::testing_support {

using service_library::Logger;

namespace {
const std::string marker = "--- scheduling test starts ---";
}

void RecordingTypedTransport::post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
                                   const problem_reports::ReportHeaders&) {
  std::ostringstream text;
  body.stringify(text);
  std::lock_guard lock(mutex_);
  reports_.push_back({id.subtype, text.str()});
}

std::vector<TypedReport> RecordingTypedTransport::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

void RecordingLegacyTransport::post(const problem_reporter::legacy::LegacyReport& report) {
  std::lock_guard lock(mutex_);
  reports_.push_back(report);
}

std::vector<problem_reporter::legacy::LegacyReport> RecordingLegacyTransport::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

void SchedulingTest::SetUp() {
  startLogger(7);
  auto& sender = problem_reports::ProblemReportSender::instance();
  sender.setMinimumInterval(std::chrono::seconds(0));
  previousTyped_ = sender.setTransport(typed_);
  auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
  reporter.setMinimumInterval(std::chrono::seconds(0));
  previousLegacy_ = reporter.setTransport(legacy_);
}

void SchedulingTest::TearDown() {
  problem_reports::ProblemReportSender::instance().setTransport(previousTyped_);
  problem_reporter::legacy::ProblemReporter::Instance().setTransport(previousLegacy_);
}

void SchedulingTest::startLogger(unsigned level) {
  Logger::ChangeLogFile("Scheduling", folder_.string() + "/scheduling.log", "1.0", "today", {}, level, 1, 1,
                        service_library::ConsoleChannelStream::NoConsole, false);
  Logger::Fatal("{}", marker);
}

std::string SchedulingTest::logsSinceStart() {
  const auto logs = Logger::GetRecentLogs();
  const auto position = logs.rfind(marker);
  return position == std::string::npos ? logs : logs.substr(position);
}

}  // namespace tavrel::scheduling::testing_support
