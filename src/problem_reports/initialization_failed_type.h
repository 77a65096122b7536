#pragma once
// The report kind "client_initialization_failed": a part of the client could not start.
// The subtype names the part; only the values present are written into the report's data.
//
//   InitializationFailedType report("preferences_initializaton_failed", std::nullopt,
//                                   std::string(error.what()), std::nullopt);

#include <string>

#include "fundamentals/optional.h"
#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

class InitializationFailedType : public ProblemReport {
public:
  static constexpr const char* reportType = "client_initialization_failed";

  InitializationFailedType(std::string type, fundamentals::Optional<std::string> processReturnCode,
                           fundamentals::Optional<std::string> errorMessage,
                           fundamentals::Optional<std::string> processArguments);
  ~InitializationFailedType() override;

  // "process_return_code", "cpp_error_message" and "process_arguments", those present.
  void fillReportData(Poco::JSON::Object& data) const override;

private:
  fundamentals::Optional<std::string> processReturnCode_;
  fundamentals::Optional<std::string> errorMessage_;
  fundamentals::Optional<std::string> processArguments_;
};

}  // namespace tavrel::problem_reports
