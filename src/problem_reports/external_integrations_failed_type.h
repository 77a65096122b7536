#pragma once
// The report kind "external_integrations_failed": an integration of another platform, or the
// client's handling of one, failed. The subtype names the case ("unknown_platform", ...).
//
// Every value is optional; only the present ones are written into the report's data.
//
//   ProblemReportSender::instance().send<ExternalIntegrationsFailedType>(
//       "unknown_platform", std::string("stean"), std::string("GamesDb response for GRK 'zarn_1'"));

#include <string>

#include "fundamentals/optional.h"
#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

class ExternalIntegrationsFailedType : public ProblemReport {
public:
  using Text = fundamentals::Optional<std::string>;

  static constexpr const char* reportType = "external_integrations_failed";

  ExternalIntegrationsFailedType(std::string subtype, Text platform = {}, Text errorMessage = {}, Text pluginId = {},
                                 Text pluginVersion = {}, Text pluginErrorType = {}, Text pluginErrorMessage = {},
                                 Text releaseKey = {});
  ~ExternalIntegrationsFailedType() override;

  void fillReportData(Poco::JSON::Object& data) const override;

  const Text& platform() const { return platform_; }
  const Text& errorMessage() const { return errorMessage_; }

private:
  Text platform_;
  Text errorMessage_;
  Text pluginId_;
  Text pluginVersion_;
  Text pluginErrorType_;
  Text pluginErrorMessage_;
  Text releaseKey_;
};

}  // namespace tavrel::problem_reports
