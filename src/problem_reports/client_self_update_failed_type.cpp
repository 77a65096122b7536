#include "problem_reports/client_self_update_failed_type.h"

#include <Poco/JSON/Object.h>

namespace tavrel::problem_reports {

ClientSelfUpdateFailedType::ClientSelfUpdateFailedType(std::string subtype, Text problematicPath, Text destinationPath,
                                                       Text context, Text componentName, Text exceptionMessage,
                                                       Text responseCode, Text errorMessage, Text migratedFrom,
                                                       Text failureReason, Text processArguments)
    : ProblemReport(reportType, std::move(subtype)),
      problematicPath_(std::move(problematicPath)),
      destinationPath_(std::move(destinationPath)),
      context_(std::move(context)),
      componentName_(std::move(componentName)),
      exceptionMessage_(std::move(exceptionMessage)),
      responseCode_(std::move(responseCode)),
      errorMessage_(std::move(errorMessage)),
      migratedFrom_(std::move(migratedFrom)),
      failureReason_(std::move(failureReason)),
      processArguments_(std::move(processArguments)) {}

ClientSelfUpdateFailedType::~ClientSelfUpdateFailedType() = default;

void ClientSelfUpdateFailedType::fillReportData(Poco::JSON::Object& data) const {
  setIfPresent(data, "problematic_path", problematicPath_);
  setIfPresent(data, "destination_path", destinationPath_);
  setIfPresent(data, "context", context_);
  setIfPresent(data, "component_name", componentName_);
  setIfPresent(data, "cpp_exception", exceptionMessage_);
  setIfPresent(data, "response_code", responseCode_);
  setIfPresent(data, "cpp_error_message", errorMessage_);
  setIfPresent(data, "migrated_from", migratedFrom_);
  setIfPresent(data, "failure_reason", failureReason_);
  setIfPresent(data, "process_arguments", processArguments_);
}

}  // namespace tavrel::problem_reports
