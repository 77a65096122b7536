#pragma once
// Collects the exit status of children that nobody waits for, so that no zombie stays, and
// logs how each ended. Only children handed to it are collected; children for which a
// launcher waits are never touched.
//
//   if (!internal::ChildCollector::instance().collect(std::make_shared<ProcessHandle>(pid)))
//     Logger::Error("Failed to connect child signal handler, there may be zombies.");
//
// One thread of its own waits for all collected children; it ends with the process.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "process_launching/process_handle.h"

namespace tavrel::process_launching::internal {

class ChildCollector {
public:
  static ChildCollector& instance();

  ChildCollector(const ChildCollector&) = delete;
  ChildCollector& operator=(const ChildCollector&) = delete;
  ~ChildCollector();

  // False when the child cannot be watched (no process descriptor or no thread).
  bool collect(std::shared_ptr<ProcessHandle> child);

private:
  ChildCollector();
  void run();
  void wake();
  // True when the child is done with (collected or no longer collectable).
  static bool collectOne(Pid pid);

  std::mutex mutex_;
  std::vector<std::shared_ptr<ProcessHandle>> children_;
  int wakeDescriptor_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tavrel::process_launching::internal
