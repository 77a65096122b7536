#include "process_launching/process_handle.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/process_info/process_details.h"

namespace tavrel::process_launching::internal {

namespace {

int openDescriptor(Pid pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int signalDescriptor(int descriptor, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}

}  // namespace

ProcessHandle::ProcessHandle(Pid pid) : pid_(pid) {
  if (pid > 0) descriptor_ = openDescriptor(pid);
}

ProcessHandle::~ProcessHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool ProcessHandle::hasEnded() const { return waitForEnd(std::chrono::milliseconds::zero()); }

bool ProcessHandle::waitForEnd(std::chrono::milliseconds timeout) const {
  if (descriptor_ < 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (platform::process_details::isAlive(pid_)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  pollfd entry{descriptor_, POLLIN, 0};
  int result = 0;
  do {
    result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

void ProcessHandle::sendSignal(int signal) const {
  const int result = descriptor_ >= 0 ? signalDescriptor(descriptor_, signal) : ::kill(pid_, signal);
  if (result != 0) throw std::system_error(errno, std::generic_category(), "Sending a signal");
}

}  // namespace tavrel::process_launching::internal
