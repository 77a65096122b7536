#pragma once
// Brings a newly started application to the front once it shows as a running application,
// away from the thread that started it.
//
//   internal::FrontBringer::instance().post(pid);             // returns at once
//   internal::bringProcessToFront(pid, std::chrono::seconds(10));  // the same, blocking
//
// Waits still running when the process ends are stopped and joined.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "process_launching/start_info.h"

namespace tavrel::process_launching::internal {

// Waits, asking every 100 ms for at most `limit`, until the process is a running application
// and activates it; logs a warning when the time runs out. Ends at once when the client
// itself is no application. `stop` ends the wait early and quietly.
void bringProcessToFront(Pid pid, std::chrono::milliseconds limit, const std::atomic<bool>& stop);

class FrontBringer {
public:
  static FrontBringer& instance();

  FrontBringer(const FrontBringer&) = delete;
  FrontBringer& operator=(const FrontBringer&) = delete;
  ~FrontBringer();

  void post(Pid pid);

private:
  FrontBringer() = default;

  struct Request {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  std::mutex mutex_;
  std::vector<Request> requests_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tavrel::process_launching::internal
