#pragma once
// Stand-in for the platform's running-application registry: which processes are
// applications of the user's desktop session, and bringing one to the front.
//
//   if (running_application::isRunningApplication(pid)) running_application::activate(pid);
//
// A process counts as an application while it runs (not ended) and its environment names
// the desktop session's display (a non-empty DISPLAY or WAYLAND_DISPLAY). Services, scripts
// started without a display and other users' processes are not applications. The client's
// own process is judged by its current environment.

#include <sys/types.h>

namespace tavrel::platform::running_application {

bool isRunningApplication(pid_t pid);

// Asks the desktop to bring the application's windows to the front, regardless of the
// application that is active. No window system is driven on this platform: the request
// succeeds exactly when the process is a running application.
bool activate(pid_t pid);

}  // namespace tavrel::platform::running_application
