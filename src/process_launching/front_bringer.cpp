#include "process_launching/front_bringer.h"

#include <unistd.h>

#include "fundamentals/simple_clock.h"
#include "fundamentals/timeout_error.h"
#include "fundamentals/wait_while.h"
#include "platform/running_application/running_application.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::process_launching::internal {

using service_library::Logger;
namespace running_application = platform::running_application;

void bringProcessToFront(Pid pid, std::chrono::milliseconds limit, const std::atomic<bool>& stop) {
  if (!running_application::isRunningApplication(::getpid())) return;
  bool found = false;
  try {
    fundamentals::waitUntil(
        [&] {
          found = running_application::isRunningApplication(pid);
          return found || stop.load();
        },
        fundamentals::stdChronoClock<std::chrono::steady_clock>, std::chrono::milliseconds(100), limit);
  } catch (const fundamentals::TimeoutError&) {
    Logger::Warning("Could not focus on launched process {}.", pid);
    return;
  }
  if (found) running_application::activate(pid);
}

FrontBringer& FrontBringer::instance() {
  static FrontBringer bringer;
  return bringer;
}

FrontBringer::~FrontBringer() {
  stopping_ = true;
  const std::lock_guard lock(mutex_);
  for (auto& request : requests_) {
    if (request.thread.joinable()) request.thread.join();
  }
}

void FrontBringer::post(Pid pid) {
  const std::lock_guard lock(mutex_);
  std::erase_if(requests_, [](Request& request) {
    if (!request.done->load()) return false;
    request.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([this, pid, done] {
      bringProcessToFront(pid, std::chrono::seconds(10), stopping_);
      done->store(true);
    });
    threads::setThreadName(thread, "Bring To Front");
    requests_.push_back({std::move(thread), std::move(done)});
  } catch (const std::system_error& error) {
    Logger::Warning("Could not focus on launched process {}. {}", pid, error.what());
  }
}

}  // namespace tavrel::process_launching::internal
