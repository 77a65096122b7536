#include "scheduling/queue_thread.h"

#include "error_handling/traced_error.h"
#include "scheduling/unhandled_queue_thread_exception.h"
#include "service_library/logger.h"

namespace tavrel::scheduling::internals {

using service_library::Logger;

void reportQueueThreadFailure(const std::string& threadName, const std::exception& error, bool duringInit) {
  if (duringInit) {
    Logger::Error(
        "There was uncaught exception inside QueueThread '{}' init method. Processing of the thread will "
        "continue, but data may be lost. Error: {}",
        threadName, error.what());
  } else {
    Logger::Error(
        "There was uncaught exception while processing QueueThread '{}' data. Processing of the thread will "
        "continue, but data may be lost. Error: {}",
        threadName, error.what());
  }
  sendUnhandledQueueThreadExceptionProblemReport(error.what(), threadName);
}

void reportQueueThreadStillRunning(const std::string& threadName) {
  Logger::Warning("QueueThread '{}' is destroyed while its worker runs; stopping and joining it.", threadName);
}

void throwQueueThreadAlreadyStarted(const std::string& threadName) {
  throw error_handling::UndefinedBehaviorError("QueueThread '" + threadName +
                                               "' was started again before its worker was joined.");
}

}  // namespace tavrel::scheduling::internals
