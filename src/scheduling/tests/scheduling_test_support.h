#pragma once
// Test fixture parts of the scheduling tests: a logger writing into a temporary folder and
// transports that record the problem reports instead of logging them.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "tests/support/temporary_root.h"

namespace tavrel::scheduling::testing_support {

struct TypedReport {
  std::string subtype;
  std::string body;  // compact JSON
};

class RecordingTypedTransport : public problem_reports::ReportTransport {
public:
  void post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
            const problem_reports::ReportHeaders& headers) override;
  std::vector<TypedReport> reports() const;

private:
  mutable std::mutex mutex_;
  std::vector<TypedReport> reports_;
};

class RecordingLegacyTransport : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override;
  std::vector<problem_reporter::legacy::LegacyReport> reports() const;

private:
  mutable std::mutex mutex_;
  std::vector<problem_reporter::legacy::LegacyReport> reports_;
};

// Logs at the given level into a temporary folder and records every problem report, with no
// minimum interval between reports.
class SchedulingTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  void startLogger(unsigned level);
  // The recent log lines after the marker line that SetUp wrote.
  static std::string logsSinceStart();

  test_support::TemporaryFolder folder_;
  std::shared_ptr<RecordingTypedTransport> typed_ = std::make_shared<RecordingTypedTransport>();
  std::shared_ptr<RecordingLegacyTransport> legacy_ = std::make_shared<RecordingLegacyTransport>();

private:
  std::shared_ptr<problem_reports::ReportTransport> previousTyped_;
  std::shared_ptr<problem_reporter::legacy::LegacyReportTransport> previousLegacy_;
};

}  // namespace tavrel::scheduling::testing_support
