#pragma once
// A child process held by a descriptor of its own, so that signals and waits reach exactly
// that process even after its id has been reused.
//
//   auto child = std::make_shared<internal::ProcessHandle>(pid);
//   child->sendSignal(SIGKILL);
//   bool ended = child->waitForEnd(std::chrono::seconds(5));
//
// Ending is observed without collecting the child's exit status, which stays for the one
// who waits for it.

#include <chrono>

#include "process_launching/start_info.h"

namespace tavrel::process_launching::internal {

class ProcessHandle {
public:
  // Take the handle while the child has not been collected yet.
  explicit ProcessHandle(Pid pid);
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  ~ProcessHandle();

  Pid pid() const { return pid_; }
  // -1 when the system gives no process descriptors; the id is used then.
  int descriptor() const { return descriptor_; }

  bool hasEnded() const;
  // True when the process ended within the time.
  bool waitForEnd(std::chrono::milliseconds timeout) const;
  // Throws `std::system_error`.
  void sendSignal(int signal) const;

private:
  Pid pid_;
  int descriptor_ = -1;
};

}  // namespace tavrel::process_launching::internal
