#include "scheduling/unhandled_queue_thread_exception.h"

#include <exception>

#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "scheduling/client_task_reports.h"
#include "service_library/logger.h"

namespace tavrel::scheduling::internals {

void sendUnhandledQueueThreadExceptionProblemReport(std::string errorText, std::string threadName) {
  // Called from the failure handlers of worker loops, which must go on whatever happens here.
  try {
    problem_reporter::legacy::ProblemReporter::Instance().unhandledQueueThreadException(threadName, errorText);
    fundamentals::Optional<std::string> name;
    if (!threadName.empty()) name = std::move(threadName);
    problem_reports::ProblemReportSender::instance().send<UnhandledQueueThreadExceptionReport>(std::move(errorText),
                                                                                               std::move(name));
  } catch (const std::exception& error) {
    service_library::Logger::Error("Could not send the problem report of a queue thread: {}", error.what());
  }
}

}  // namespace tavrel::scheduling::internals
