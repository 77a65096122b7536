#include "problem_reports/initialization_failed_type.h"

#include <Poco/JSON/Object.h>

namespace tavrel::problem_reports {

InitializationFailedType::InitializationFailedType(std::string type,
                                                   fundamentals::Optional<std::string> processReturnCode,
                                                   fundamentals::Optional<std::string> errorMessage,
                                                   fundamentals::Optional<std::string> processArguments)
    : ProblemReport(reportType, std::move(type)),
      processReturnCode_(std::move(processReturnCode)),
      errorMessage_(std::move(errorMessage)),
      processArguments_(std::move(processArguments)) {}

InitializationFailedType::~InitializationFailedType() = default;

void InitializationFailedType::fillReportData(Poco::JSON::Object& data) const {
  setIfPresent(data, "process_return_code", processReturnCode_);
  setIfPresent(data, "cpp_error_message", errorMessage_);
  setIfPresent(data, "process_arguments", processArguments_);
}

}  // namespace tavrel::problem_reports
