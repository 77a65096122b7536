#pragma once
// The report kind "client_application_failed": a failure inside the client application itself.
//
// The values are all optional; only the present ones are written into the report's data.
//
//   ClientApplicationFailedType::Values values;
//   values.threadName = "Cacher";
//   values.exceptionMessage = error.what();
//   ProblemReportSender::instance().send<ClientApplicationFailedType>("unhandled_queue_thread_exception",
//                                                                     std::move(values));

#include <memory>
#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

class ClientApplicationFailedType : public ProblemReport {
public:
  struct Values {
    fundamentals::Optional<fundamentals::GameReleaseKey> releaseKey;  // "release_key"
    fundamentals::Optional<std::string> problematicPath;              // "problematic_path"
    fundamentals::Optional<std::string> errorMessage;                 // "cpp_error_message"
    fundamentals::Optional<std::string> threadName;                   // "thread_name"
    fundamentals::Optional<std::string> workingDir;                   // "working_dir"
    fundamentals::Optional<std::string> exceptionMessage;             // "cpp_exception"
    fundamentals::Optional<std::string> context;                      // "context"
    // Objects are copied into the report when it is written; null means absent.
    std::shared_ptr<const Poco::JSON::Object> pusherNotification;  // "pusher_notification"
    std::shared_ptr<const Poco::JSON::Object> databaseSession;     // "database_session"
    fundamentals::Optional<std::string> iFrameName;                // "i_frame_name"
    fundamentals::Optional<std::string> processArguments;          // "process_arguments"
    fundamentals::Optional<std::string> processReturnCode;         // "process_return_code"
    fundamentals::Optional<std::string> taskId;                    // "task_id"
    fundamentals::Optional<std::string> trayState;                 // "tray_state"
  };

  static constexpr const char* reportType = "client_application_failed";

  ClientApplicationFailedType(std::string subtype, Values values);
  ~ClientApplicationFailedType() override;

  void fillReportData(Poco::JSON::Object& data) const override;
  const Values& values() const { return values_; }

private:
  Values values_;
};

}  // namespace tavrel::problem_reports
