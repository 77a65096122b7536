#pragma once
// The problem reports that the failure policy of client tasks and queue threads sends.
//
//   ProblemReportSender::instance().send<UnhandledQueueThreadExceptionReport>(error.what(), "Cacher");

#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "problem_reports/client_application_failed_type.h"

namespace tavrel::scheduling {

// "critical_error_during_client_task": a client task's work threw.
class CriticalErrorDuringClientTaskReport : public problem_reports::ClientApplicationFailedType {
public:
  // The error message is present only for POCO exceptions; the release key only for tasks
  // that have a product.
  CriticalErrorDuringClientTaskReport(fundamentals::Optional<std::string> errorMessage, std::string exceptionText,
                                      std::string taskName, std::string subSystem,
                                      fundamentals::Optional<fundamentals::GameReleaseKey> releaseKey);
  ~CriticalErrorDuringClientTaskReport() override;
};

// "unhandled_queue_thread_exception": a queue thread's step threw.
class UnhandledQueueThreadExceptionReport : public problem_reports::ClientApplicationFailedType {
public:
  UnhandledQueueThreadExceptionReport(std::string exceptionText, fundamentals::Optional<std::string> threadName);
  ~UnhandledQueueThreadExceptionReport() override;
};

}  // namespace tavrel::scheduling
