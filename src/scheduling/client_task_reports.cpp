#include "scheduling/client_task_reports.h"

namespace tavrel::scheduling {

namespace {

problem_reports::ClientApplicationFailedType::Values taskValues(
    fundamentals::Optional<std::string> errorMessage, std::string exceptionText, std::string taskName,
    std::string subSystem, fundamentals::Optional<fundamentals::GameReleaseKey> releaseKey) {
  problem_reports::ClientApplicationFailedType::Values values;
  values.releaseKey = std::move(releaseKey);
  values.problematicPath = std::move(subSystem);
  values.errorMessage = std::move(errorMessage);
  values.exceptionMessage = std::move(exceptionText);
  values.taskId = std::move(taskName);
  return values;
}

problem_reports::ClientApplicationFailedType::Values queueThreadValues(std::string exceptionText,
                                                                       fundamentals::Optional<std::string> threadName) {
  problem_reports::ClientApplicationFailedType::Values values;
  values.exceptionMessage = std::move(exceptionText);
  values.threadName = std::move(threadName);
  return values;
}

}  // namespace

CriticalErrorDuringClientTaskReport::CriticalErrorDuringClientTaskReport(
    fundamentals::Optional<std::string> errorMessage, std::string exceptionText, std::string taskName,
    std::string subSystem, fundamentals::Optional<fundamentals::GameReleaseKey> releaseKey)
    : ClientApplicationFailedType("critical_error_during_client_task",
                                  taskValues(std::move(errorMessage), std::move(exceptionText), std::move(taskName),
                                             std::move(subSystem), std::move(releaseKey))) {}

CriticalErrorDuringClientTaskReport::~CriticalErrorDuringClientTaskReport() = default;

UnhandledQueueThreadExceptionReport::UnhandledQueueThreadExceptionReport(std::string exceptionText,
                                                                         fundamentals::Optional<std::string> threadName)
    : ClientApplicationFailedType("unhandled_queue_thread_exception",
                                  queueThreadValues(std::move(exceptionText), std::move(threadName))) {}

UnhandledQueueThreadExceptionReport::~UnhandledQueueThreadExceptionReport() = default;

}  // namespace tavrel::scheduling
