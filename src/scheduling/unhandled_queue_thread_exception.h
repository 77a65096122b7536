#pragma once
// The reports a queue thread sends after it has logged an exception that escaped its step:
// the older "Unhandled-Queue-Thread-Exception" report and the typed
// "unhandled_queue_thread_exception" report. Never throws.
//
//   internals::sendUnhandledQueueThreadExceptionProblemReport(error.what(), name());

#include <string>

namespace tavrel::scheduling::internals {

void sendUnhandledQueueThreadExceptionProblemReport(std::string errorText, std::string threadName);

}  // namespace tavrel::scheduling::internals
