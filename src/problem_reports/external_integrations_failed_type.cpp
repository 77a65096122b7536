#include "problem_reports/external_integrations_failed_type.h"

#include <Poco/JSON/Object.h>

namespace tavrel::problem_reports {

ExternalIntegrationsFailedType::ExternalIntegrationsFailedType(std::string subtype, Text platform, Text errorMessage,
                                                               Text pluginId, Text pluginVersion, Text pluginErrorType,
                                                               Text pluginErrorMessage, Text releaseKey)
    : ProblemReport(reportType, std::move(subtype)),
      platform_(std::move(platform)),
      errorMessage_(std::move(errorMessage)),
      pluginId_(std::move(pluginId)),
      pluginVersion_(std::move(pluginVersion)),
      pluginErrorType_(std::move(pluginErrorType)),
      pluginErrorMessage_(std::move(pluginErrorMessage)),
      releaseKey_(std::move(releaseKey)) {}

ExternalIntegrationsFailedType::~ExternalIntegrationsFailedType() = default;

void ExternalIntegrationsFailedType::fillReportData(Poco::JSON::Object& data) const {
  setIfPresent(data, "platform", platform_);
  setIfPresent(data, "cpp_error_message", errorMessage_);
  setIfPresent(data, "plugin_id", pluginId_);
  setIfPresent(data, "plugin_version", pluginVersion_);
  setIfPresent(data, "plugin_error_type", pluginErrorType_);
  setIfPresent(data, "plugin_error_message", pluginErrorMessage_);
  setIfPresent(data, "release_key", releaseKey_);
}

}  // namespace tavrel::problem_reports
