#include "platform/running_application/running_application.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/process_info/process_details.h"

namespace tavrel::platform::running_application {

namespace {

constexpr std::string_view displayVariables[] = {"DISPLAY=", "WAYLAND_DISPLAY="};

bool namesDisplay(std::string_view entry) {
  for (const auto variable : displayVariables) {
    if (entry.starts_with(variable) && entry.size() > variable.size()) return true;
  }
  return false;
}

bool ownEnvironmentNamesDisplay() {
  for (const auto* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Readable only for the user's own processes, so other users' processes never qualify.
bool environmentNamesDisplay(pid_t pid) {
  try {
    const auto entries = process_details::environment(pid);
    return std::any_of(entries.begin(), entries.end(), [](const std::string& entry) { return namesDisplay(entry); });
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool isRunningApplication(pid_t pid) {
  if (pid <= 0 || !process_details::isAlive(pid)) return false;
  if (pid == ::getpid()) return ownEnvironmentNamesDisplay();
  return environmentNamesDisplay(pid);
}

bool activate(pid_t pid) { return isRunningApplication(pid); }

}  // namespace tavrel::platform::running_application
