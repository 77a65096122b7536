#include "system_environment/failed_driver_version_detection_report.h"

#include <Poco/JSON/Object.h>

#include <fmt/format.h>

namespace tavrel::system_environment {

FailedDriverVersionDetectionReport::FailedDriverVersionDetectionReport(GpuVendors vendor,
                                                                       const std::string& errorMessage)
    : ProblemReport("client_driver_detection_failed", "driver_detection_failed"),
      gpuVendor_(fmt::format("{}", vendor)),
      errorMessage_(errorMessage) {}

void FailedDriverVersionDetectionReport::fillReportData(Poco::JSON::Object& data) const {
  if (gpuVendor_) {
    data.set("gpu_vendor", *gpuVendor_);
  }
  if (errorMessage_) {
    data.set("cpp_error_message", *errorMessage_);
  }
}

std::string toString(const FailedDriverVersionDetectionReport& report) {
  return fmt::format("Problem report ({}), GPU vendor ({}), cpp error message ({})", report.description(),
                     report.gpuVendor().value_or(""), report.errorMessage().value_or(""));
}

std::ostream& operator<<(std::ostream& stream, const FailedDriverVersionDetectionReport& report) {
  return stream << toString(report);
}

}  // namespace tavrel::system_environment
