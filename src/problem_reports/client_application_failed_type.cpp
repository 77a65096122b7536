#include "problem_reports/client_application_failed_type.h"

#include <Poco/JSON/Object.h>

namespace tavrel::problem_reports {

namespace {

void setIfPresent(Poco::JSON::Object& data, const std::string& key,
                  const std::shared_ptr<const Poco::JSON::Object>& value) {
  if (value) data.set(key, Poco::JSON::Object::Ptr(new Poco::JSON::Object(*value)));
}

}  // namespace

ClientApplicationFailedType::ClientApplicationFailedType(std::string subtype, Values values)
    : ProblemReport(reportType, std::move(subtype)), values_(std::move(values)) {}

ClientApplicationFailedType::~ClientApplicationFailedType() = default;

void ClientApplicationFailedType::fillReportData(Poco::JSON::Object& data) const {
  if (values_.releaseKey) data.set("release_key", values_.releaseKey->str());
  setIfPresent(data, "problematic_path", values_.problematicPath);
  setIfPresent(data, "cpp_error_message", values_.errorMessage);
  setIfPresent(data, "thread_name", values_.threadName);
  setIfPresent(data, "working_dir", values_.workingDir);
  setIfPresent(data, "cpp_exception", values_.exceptionMessage);
  setIfPresent(data, "pusher_notification", values_.pusherNotification);
  setIfPresent(data, "context", values_.context);
  setIfPresent(data, "i_frame_name", values_.iFrameName);
  setIfPresent(data, "process_arguments", values_.processArguments);
  setIfPresent(data, "process_return_code", values_.processReturnCode);
  setIfPresent(data, "database_session", values_.databaseSession);
  setIfPresent(data, "task_id", values_.taskId);
  setIfPresent(data, "tray_state", values_.trayState);
}

}  // namespace tavrel::problem_reports
