#include "scheduling/client_task.h"

#include <exception>

#include <Poco/Exception.h>

#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "scheduling/client_task_reports.h"
#include "service_library/logger.h"

namespace tavrel::scheduling {

using service_library::Logger;

ClientTask::~ClientTask() = default;

fundamentals::ProductId ClientTask::productId() const { return fundamentals::ProductId::Empty; }

client_base::ExtrasId ClientTask::extrasId() const { return client_base::ExtrasId::Empty; }

ScheduledTaskId ClientTask::scheduledTaskId() const {
  return ScheduledTaskId(idString(), fundamentals::GameReleaseKey(productId()));
}

bool ClientTask::doWork() {
  const std::string name = idString();
  bool periodic = false;
  try {
    if (isPeriodicallyScheduled()) {
      Logger::Debug("Starting periodic ClientTask: {}", name);
    } else {
      Logger::Info("Starting ClientTask: {}", name);
    }
    doWorkImpl();
    periodic = isPeriodicallyScheduled();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Critical error during ClientCore task {}", name);
    problem_reporter::legacy::ProblemReporter::Instance().criticalErrorDuringClientTask(error, name, productId().str());
    sendCriticalErrorProblemReport(error.what(), error.message());
    return false;
  } catch (const TaskConnectionError&) {
    Logger::Warning("Task connection exception during task {}", name);
    throw;
  } catch (const std::exception& error) {
    Logger::Error("Critical exception during ClientCore task {}: {}", name, error.what());
    problem_reporter::legacy::ProblemReporter::Instance().criticalErrorDuringClientTask(
        Poco::Exception(error.what(), 0), name, productId().str());
    sendCriticalErrorProblemReport(error.what(), fundamentals::nullopt);
    return false;
  }
  if (periodic) {
    Logger::Debug("Periodic ClientTask finished: {}", name);
  } else {
    Logger::Info("ClientTask finished: {}", name);
  }
  return true;
}

void ClientTask::sendCriticalErrorProblemReport(const std::string& exceptionText,
                                                fundamentals::Optional<std::string> errorMessage) const {
  // Runs inside a failure handler of the worker thread: a failing report must not end the thread.
  try {
    const auto product = productId();
    fundamentals::Optional<fundamentals::GameReleaseKey> releaseKey;
    if (product != fundamentals::ProductId::Empty) releaseKey = fundamentals::GameReleaseKey(product);
    problem_reports::ProblemReportSender::instance().send<CriticalErrorDuringClientTaskReport>(
        std::move(errorMessage), exceptionText, idString(), fundamentals::string_algorithms::toString(subSystemId()),
        std::move(releaseKey));
  } catch (const std::exception& error) {
    Logger::Error("Could not send the problem report of task {}: {}", idString(), error.what());
  }
}

}  // namespace tavrel::scheduling
