#pragma once
// Stand-in for the console owner ("/dev/console") and the count of graphical log-in sessions:
// both read from logind's session records, one "KEY=value" file per session in
// $TAVREL_LOGIND_SESSIONS_DIR (default "/run/systemd/sessions").
//
//   auto user = desktop_session::consoleUser();          // who sits at the active graphical session
//   if (desktop_session::graphicalSessionCount() > 1) refuseToServe();
//
// A graphical session is one of TYPE "x11", "wayland" or "mir" that has not begun closing.
// Without any graphical session (a headless machine, no logind) the console user is the user
// running the process and the count is 0.

#include <sys/types.h>
#include <optional>
#include <string>

namespace tavrel::platform::desktop_session {

struct ConsoleUser {
  uid_t uid = 0;
  std::string name;
};

// The user of the active graphical session (the first graphical one when none is marked
// active); the process's own user when there is none. Empty when that user has no login name.
std::optional<ConsoleUser> consoleUser();

int graphicalSessionCount();

// The folder of the session records.
std::string sessionsDirectory();

}  // namespace tavrel::platform::desktop_session
