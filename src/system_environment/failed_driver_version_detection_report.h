#pragma once
// The problem report sent when the version of a graphics driver cannot be detected.
//
//   ProblemReportSender::instance().send<FailedDriverVersionDetectionReport>(GpuVendors::Nvidia, error.what());

#include "problem_reports/problem_report.h"
#include "system_environment/system_environment.h"

#include <ostream>
#include <string>

namespace tavrel::system_environment {

class FailedDriverVersionDetectionReport : public problem_reports::ProblemReport {
public:
  FailedDriverVersionDetectionReport(GpuVendors vendor, const std::string& errorMessage);

  // "gpu_vendor" and "cpp_error_message", each when present.
  void fillReportData(Poco::JSON::Object& data) const override;

  const fundamentals::Optional<std::string>& gpuVendor() const { return gpuVendor_; }
  const fundamentals::Optional<std::string>& errorMessage() const { return errorMessage_; }

private:
  fundamentals::Optional<std::string> gpuVendor_;
  fundamentals::Optional<std::string> errorMessage_;
};

std::string toString(const FailedDriverVersionDetectionReport& report);
std::ostream& operator<<(std::ostream& stream, const FailedDriverVersionDetectionReport& report);

}  // namespace tavrel::system_environment
