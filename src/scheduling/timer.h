#pragma once
// Calls a function on a thread of its own: first after a start delay, then every interval,
// until `stop` or destruction (which waits for a call in progress). A maximum number of firings
// makes a one-shot timer.
//
//   Timer timer("CDN metrics checks", std::chrono::milliseconds(100), [&] { check(); });
//   ... work ...
//   timer.stop();                       // no call runs or starts after this returns
//
// An exception escaping the function is logged and the timer keeps firing.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace tavrel::scheduling {

class Timer {
public:
  Timer(std::string name, std::chrono::milliseconds interval, std::function<void()> function,
        std::chrono::milliseconds startDelay = std::chrono::milliseconds(0),
        std::uint64_t maximumFirings = std::numeric_limits<std::uint64_t>::max());
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  // Idempotent; must not be called from the function itself.
  void stop();
  const std::string& name() const { return name_; }

private:
  void run();

  std::string name_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds startDelay_;
  std::uint64_t maximumFirings_;
  std::function<void()> function_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavrel::scheduling
