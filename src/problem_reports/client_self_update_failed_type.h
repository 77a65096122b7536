#pragma once
// The report kind "client_self_update_failed": the client could not bring itself or its own
// stored data up to date (a self-update, a migration of files or databases).
//
// Every value is optional; only the present ones are written into the report's data.
//
//   ProblemReportSender::instance().send<ClientSelfUpdateFailedType>(
//       "migration_missing", fundamentals::nullopt, fundamentals::nullopt, std::string("Key value DB 1 -> 2"));

#include <string>

#include "fundamentals/optional.h"
#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

class ClientSelfUpdateFailedType : public ProblemReport {
public:
  using Text = fundamentals::Optional<std::string>;

  static constexpr const char* reportType = "client_self_update_failed";

  ClientSelfUpdateFailedType(std::string subtype, Text problematicPath = {}, Text destinationPath = {},
                             Text context = {}, Text componentName = {}, Text exceptionMessage = {},
                             Text responseCode = {}, Text errorMessage = {}, Text migratedFrom = {},
                             Text failureReason = {}, Text processArguments = {});
  ~ClientSelfUpdateFailedType() override;

  void fillReportData(Poco::JSON::Object& data) const override;

  const Text& problematicPath() const { return problematicPath_; }
  const Text& destinationPath() const { return destinationPath_; }
  const Text& context() const { return context_; }
  const Text& componentName() const { return componentName_; }
  const Text& exceptionMessage() const { return exceptionMessage_; }
  const Text& responseCode() const { return responseCode_; }
  const Text& errorMessage() const { return errorMessage_; }
  const Text& migratedFrom() const { return migratedFrom_; }
  const Text& failureReason() const { return failureReason_; }
  const Text& processArguments() const { return processArguments_; }

private:
  Text problematicPath_;
  Text destinationPath_;
  Text context_;
  Text componentName_;
  Text exceptionMessage_;
  Text responseCode_;
  Text errorMessage_;
  Text migratedFrom_;
  Text failureReason_;
  Text processArguments_;
};

}  // namespace tavrel::problem_reports
