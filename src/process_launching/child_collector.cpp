#include "process_launching/child_collector.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::process_launching::internal {

using service_library::Logger;

ChildCollector& ChildCollector::instance() {
  static ChildCollector collector;
  return collector;
}

ChildCollector::ChildCollector() : wakeDescriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildCollector::~ChildCollector() {
  stopping_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
  if (wakeDescriptor_ >= 0) ::close(wakeDescriptor_);
}

bool ChildCollector::collect(std::shared_ptr<ProcessHandle> child) {
  if (!child || child->descriptor() < 0 || wakeDescriptor_ < 0) return false;
  const std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
      threads::setThreadName(thread_, "Child Collector");
    } catch (const std::system_error&) {
      return false;
    }
  }
  children_.push_back(std::move(child));
  wake();
  return true;
}

void ChildCollector::wake() {
  if (wakeDescriptor_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wakeDescriptor_, &one, sizeof one);
}

void ChildCollector::run() {
  while (!stopping_) {
    std::vector<std::shared_ptr<ProcessHandle>> watched;
    {
      const std::lock_guard lock(mutex_);
      watched = children_;
    }
    std::vector<pollfd> entries{{wakeDescriptor_, POLLIN, 0}};
    for (const auto& child : watched) entries.push_back({child->descriptor(), POLLIN, 0});
    if (::poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR) {
      Logger::Warning("Received exit signal from child process with error code '{}'.", errno);
      return;
    }
    if (stopping_) return;
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = ::read(wakeDescriptor_, &count, sizeof count);
    for (std::size_t index = 0; index < watched.size(); ++index) {
      if ((entries[index + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      if (!collectOne(watched[index]->pid())) continue;
      const std::lock_guard lock(mutex_);
      std::erase(children_, watched[index]);
    }
  }
}

bool ChildCollector::collectOne(Pid pid) {
  int status = 0;
  const pid_t result = ::waitpid(pid, &status, WNOHANG);
  if (result < 0) {
    if (errno == EINTR) return false;
    Logger::Warning("Received exit signal from child process with error code '{}'.", errno);
    return true;
  }
  if (result == 0) {
    Logger::Debug("Child signal received but no child has changed state.");
    return false;
  }
  if (WIFSIGNALED(status)) {
    Logger::Info("Received exit signal from child process ID '{}' with termination signal {}.", pid, WTERMSIG(status));
  } else {
    Logger::Info("Received exit signal from child process ID '{}' with exit status {}.", pid, WEXITSTATUS(status));
  }
  return true;
}

}  // namespace tavrel::process_launching::internal
