#include "platform/workspace/workspace.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>

namespace tavrel::platform::workspace {

namespace {

constexpr auto handOverTime = std::chrono::seconds{5};
constexpr auto pollInterval = std::chrono::milliseconds{20};

}  // namespace

bool openUrl(const std::string& url) {
  std::string opener = "xdg-open";
  char* const arguments[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, arguments, environ) != 0) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + handOverTime;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t finished = waitpid(child, &status, WNOHANG);
    if (finished == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (finished < 0) return false;
    std::this_thread::sleep_for(pollInterval);
  }
  std::thread{[child] { waitpid(child, nullptr, 0); }}.detach();
  return true;
}

}  // namespace tavrel::platform::workspace
